#include "output/interruptible.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "signals/keys.h"
#include "utils/signal_dispositions.h"
#include "utils/unique_fd.h"

namespace {

// Where a wait of the shell itself stands, as the keys find it.
enum class t_wait_state { none, waiting, interrupted };
t_wait_state wait_state = t_wait_state::none;
// The descriptor a waiting write writes to; -1 while an open waits.
int waiting_write = -1;

bool end_wait();
bool write_giving_way(int fd, std::string_view bytes);

}  // namespace

// An open is path-based: only the signal can end its wait. The keys restart no call, so the open
// gives way to them by itself, and costs no call besides. A key that comes after the look but
// before the open waits is not seen by it; the next one is. Without a handler of
// the shell's (command mode, or a parent that had it ignored), Ctrl-C is not the shell's to take.
int kw_open_interruptible(const char *path, int flags, mode_t mode) {
  if (!kw_catches(SIGINT)) return open(path, flags, mode);
  kw_see_to_keys();
  waiting_write = -1;
  wait_state = t_wait_state::waiting;
  t_unique_fd fd;
  int error = 0;
  // Ctrl-\ leaves the open waiting.
  do {
    fd.reset(open(path, flags, mode));
    error = errno;
    kw_see_to_keys();
  } while (!fd && error == EINTR && wait_state == t_wait_state::waiting);
  if (end_wait()) {
    errno = error;
    return fd.release();
  }
  errno = EINTR;
  return -1;
}

// A write that Ctrl-C interrupts is retried once the key is seen to, which makes the descriptor
// non-blocking: the retried write fails at once if it would wait. A key that comes after the
// look but before the write waits is seen by the next one, as for the open.
bool kw_write_interruptible(int fd, std::string_view bytes) {
  kw_see_to_keys();
  waiting_write = fd;
  wait_state = t_wait_state::waiting;
  const bool written = write_giving_way(fd, bytes);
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
  if (wait_state != t_wait_state::waiting) return false;
  wait_state = t_wait_state::interrupted;
  if (waiting_write != -1) {
    const int flags = fcntl(waiting_write, F_GETFL);
    if (flags != -1) fcntl(waiting_write, F_SETFL, flags | O_NONBLOCK);
  }
  return true;
}

bool kw_shell_waits() {
  return wait_state != t_wait_state::none;
}

namespace {

// True when no Ctrl-C came.
bool end_wait() {
  const bool waited = wait_state == t_wait_state::waiting;
  wait_state = t_wait_state::none;
  waiting_write = -1;
  return waited;
}

bool write_giving_way(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    kw_see_to_keys();
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written >= 0)
      bytes.remove_prefix(static_cast<std::size_t>(written));
    else if (errno != EINTR)
      return false;
  }
  return true;
}

}  // namespace
