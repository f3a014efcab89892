// Output of the shell's hot paths: gathered, then written in as few calls as it can.
#pragma once

#include <sys/uio.h>

#include <span>
#include <string>
#include <string_view>

// Writes every byte, retrying short writes and EINTR; false when a write fails.
bool kw_write_all(int fd, std::string_view bytes);
// The same for pieces written one after the other: one call when the descriptor takes them all.
bool kw_write_all(int fd, std::span<iovec> pieces);
// The same for a built-in's output: a failure is reported on standard error, so that output
// lost to a full disk does not go unnoticed. A reader that went away is no failure to report.
bool kw_write_output(int fd, std::string_view bytes);

// Gathers what a built-in writes to one descriptor; sends it with kw_write_output when it grows
// large, on flush() and when it goes away. After a failed write the rest is dropped.
class t_output {
 public:
  explicit t_output(int fd) : fd_(fd) {}
  t_output(const t_output &) = delete;
  t_output &operator=(const t_output &) = delete;
  ~t_output() { flush(); }

  t_output &operator<<(std::string_view bytes);
  t_output &operator<<(char byte);
  void flush();

 private:
  static constexpr std::size_t kFlushSize = 64 * 1024;
  int fd_;
  bool failed_ = false;
  std::string pending_;
};
