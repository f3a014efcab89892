// The one owner of a descriptor the shell opens for itself.
#pragma once

#include <unistd.h>

#include <utility>

// Closes what it holds when it goes away, unless released first. 0, 1 and 2 are the shell's
// own standard descriptors: held, they are never closed through it.
class t_unique_fd {
 public:
  t_unique_fd() = default;
  explicit t_unique_fd(int fd) : fd_(fd) {}
  t_unique_fd(const t_unique_fd &) = delete;
  t_unique_fd &operator=(const t_unique_fd &) = delete;
  t_unique_fd(t_unique_fd &&other) noexcept : fd_(other.release()) {}
  t_unique_fd &operator=(t_unique_fd &&other) noexcept {
    reset(other.release());
    return *this;
  }
  ~t_unique_fd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ != -1; }
  // Hands the descriptor on: it is no longer closed here.
  int release() { return std::exchange(fd_, -1); }
  // Closes what is held and holds fd instead.
  void reset(int fd = -1) {
    const int old = std::exchange(fd_, fd);
    if (old > 2) close(old);
  }

 private:
  int fd_ = -1;
};
