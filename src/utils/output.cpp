/*
 * Appended bytes collect in a string; once it holds 64 KiB, the write loop sends it and it is
 * emptied.
 */
#include "utils/output.h"

#include <unistd.h>

#include <cerrno>

bool kw_write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A short write leaves the tail: 4 of 10 bytes taken, 6 go next.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

t_output &t_output::operator<<(std::string_view bytes) {
  pending_.append(bytes);
  // Tested after appending, so one large piece goes out whole.
  if (pending_.size() >= kFlushSize) flush();
  return *this;
}

t_output &t_output::operator<<(char byte) {
  pending_.push_back(byte);
  if (pending_.size() >= kFlushSize) flush();
  return *this;
}

void t_output::flush() {
  kw_write_all(fd_, pending_);
  pending_.clear();
}
