#include "output/interruptible.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "data/line_run.h"
#include "output/output.h"
#include "signals/keys.h"
#include "utils/signal_dispositions.h"
#include "utils/unique_fd.h"

namespace {

void start_wait(int fd);
bool end_wait();

}  // namespace

// An open is path-based: only the signal can end its wait. The keys restart no call, so the open
// gives way to them by itself, and costs no call besides. A key that comes after the look but
// before the open waits is not seen by it; the next one is. Without a handler of
// the shell's (command mode, or a parent that had it ignored), Ctrl-C is not the shell's to take.
int kw_open_interruptible(const char *path, int flags, mode_t mode) {
  if (!kw_catches(SIGINT)) return open(path, flags, mode);
  kw_see_to_keys();
  start_wait(-1);
  t_unique_fd fd;
  int error = 0;
  // Ctrl-\ leaves the open waiting.
  do {
    fd.reset(open(path, flags, mode));
    error = errno;
    kw_see_to_keys();
  } while (!fd && error == EINTR && kw_line_run().wait == t_wait_state::waiting);
  if (end_wait()) {
    errno = error;
    return fd.release();
  }
  errno = EINTR;
  return -1;
}

// Ctrl-C's handler makes the descriptor non-blocking: a write it cut short, or one it came just
// before, fails at once where it would wait, and the key is seen to then.
bool kw_write_interruptible(int fd, std::string_view bytes) {
  kw_see_to_keys();
  start_wait(fd);
  // A key that came before the write was registered ends it too.
  kw_see_to_keys();
  const bool written = kw_write_all(fd, bytes);
  const int error = errno;
  kw_see_to_keys();
  if (!end_wait()) {
    errno = EINTR;
    return false;
  }
  errno = error;
  return written;
}

bool kw_interrupt_wait() {
  t_line_run &line = kw_line_run();
  if (line.wait != t_wait_state::waiting) return false;
  line.wait = t_wait_state::interrupted;
  // The handler made it non-blocking already, unless the key came before the write was
  // registered.
  if (line.waiting_write != -1) kw_make_non_blocking(line.waiting_write);
  return true;
}

bool kw_shell_waits() {
  return kw_line_run().wait != t_wait_state::none;
}

namespace {

void start_wait(int fd) {
  t_line_run &line = kw_line_run();
  line.waiting_write = fd;
  line.wait = t_wait_state::waiting;
  kw_wake_on_ctrlc(fd);
}

// True when no Ctrl-C came.
bool end_wait() {
  t_line_run &line = kw_line_run();
  const bool waited = line.wait == t_wait_state::waiting;
  kw_wake_on_ctrlc(-1);
  line.wait = t_wait_state::none;
  line.waiting_write = -1;
  return waited;
}

}  // namespace
