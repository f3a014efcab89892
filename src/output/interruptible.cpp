#include "output/interruptible.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "output/output.h"
#include "utils/signal_dispositions.h"

namespace {

// Where a wait of the shell itself stands, as the handler sees it.
enum t_wait_state : sig_atomic_t { kNoWait, kWaiting, kWaitInterrupted };
volatile sig_atomic_t wait_state = kNoWait;
// The descriptor a waiting write writes to; -1 while an open waits.
volatile sig_atomic_t waiting_write = -1;

void start_wait(int fd);
bool end_wait();

}  // namespace

// An open is path-based: only the signal can end its wait. Ctrl-C restarts no call, so the open
// gives way to it by itself, and costs no call besides. Without a handler of the shell's (command
// mode, or a parent that had it ignored), Ctrl-C is not the shell's to take.
int kw_open_interruptible(const char *path, int flags, mode_t mode) {
  if (!kw_catches(SIGINT)) return open(path, flags, mode);
  start_wait(-1);
  const int fd = wait_state == kWaiting ? open(path, flags, mode) : -1;
  if (end_wait()) return fd;
  if (fd != -1) close(fd);
  errno = EINTR;
  return -1;
}

// A write that Ctrl-C interrupts before it wrote anything is retried like any other; the handler
// makes its descriptor non-blocking instead, so that the retried write fails at once if it would
// wait.
bool kw_write_interruptible(int fd, std::string_view bytes) {
  start_wait(fd);
  const bool written = wait_state == kWaiting && kw_write_all(fd, bytes);
  const int error = errno;
  if (!end_wait()) {
    errno = EINTR;
    return false;
  }
  errno = error;
  return written;
}

bool kw_interrupt_wait() {
  if (wait_state != kWaiting) return false;
  wait_state = kWaitInterrupted;
  const int fd = waiting_write;
  if (fd != -1) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags != -1) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  }
  return true;
}

bool kw_shell_waits() {
  return wait_state != kNoWait;
}

namespace {

// The descriptor is in place before a handler can see the wait.
void start_wait(int fd) {
  waiting_write = fd;
  wait_state = kWaiting;
}

// The state is taken back in one step after the call: a Ctrl-C that wrote its newline is always
// one that drops the line. For an open, one that comes after the check but before the call
// blocks is not seen by it; the next one is. True when no Ctrl-C came.
bool end_wait() {
  const bool waited = __atomic_exchange_n(&wait_state, kNoWait, __ATOMIC_SEQ_CST) == kWaiting;
  waiting_write = -1;
  return waited;
}

}  // namespace
