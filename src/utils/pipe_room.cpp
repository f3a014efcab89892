#include "utils/pipe_room.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "utils/unique_fd.h"

namespace {

std::size_t kw_read_largest_pipe();

}  // namespace

// An empty pipe takes PIPE_BUF bytes in any case; more once its capacity is raised, which the
// system allows up to a limit of its own. A privileged shell may go beyond it, but a pipe's
// buffer is memory the kernel cannot page out: beyond it an in-memory file does better.
bool kw_fits_in_pipe(int write_end, std::size_t size) {
  if (size <= PIPE_BUF) return true;
  if (size > INT_MAX || size > kw_largest_pipe()) return false;
  const int capacity = fcntl(write_end, F_SETPIPE_SZ, static_cast<int>(size));
  return capacity != -1 && static_cast<std::size_t>(capacity) >= size;
}

std::size_t kw_largest_pipe() {
  static const std::size_t largest = kw_read_largest_pipe();
  return largest;
}

namespace {

// Without the system's figure, a pipe's default capacity.
std::size_t kw_read_largest_pipe() {
  constexpr std::size_t kDefault = 64 * 1024;
  const t_unique_fd file(open("/proc/sys/fs/pipe-max-size", O_RDONLY | O_CLOEXEC));
  if (!file) return kDefault;
  char text[32];
  const ssize_t got = read(file.get(), text, sizeof text - 1);
  if (got <= 0) return kDefault;
  text[got] = '\0';
  const unsigned long value = std::strtoul(text, nullptr, 10);
  return value >= PIPE_BUF ? value : kDefault;
}

}  // namespace
