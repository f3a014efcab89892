// Output of the shell's hot paths: gathered, then written in as few calls as it can.
#pragma once

#include <sys/uio.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

// Writes every byte, retrying short writes and EINTR; false when a write fails.
bool kw_write_all(int fd, std::string_view bytes);
// The same for pieces written one after the other: one call when the descriptor takes them all.
bool kw_write_all(int fd, std::span<iovec> pieces);
// The same for a built-in's output: a failure is reported on standard error, so that output
// lost to a full disk does not go unnoticed. A reader that went away is no failure to report.
// A file of the line's own (above 2) may take no more bytes, a FIFO nobody reads: Ctrl-C makes
// that write give way, with false and errno EINTR, and nothing reported.
bool kw_write_output(int fd, std::string_view bytes);

// What a built-in writes. Sent to a descriptor with kw_write_output when it grows large, on
// flush() and when it goes away, and a large piece at once; after a failed write the rest is
// dropped. Or gathered whole, for the next command of a pipeline, which gets it once the
// built-in is done: in the pieces it would have been written in, so that a large piece is never
// copied to make room for more.
class t_output {
 public:
  // Gathers everything, for take().
  t_output() = default;
  explicit t_output(int fd) : fd_(fd) {}
  t_output(const t_output &) = delete;
  t_output &operator=(const t_output &) = delete;
  ~t_output() { flush(); }

  t_output &operator<<(std::string_view bytes);
  t_output &operator<<(char byte);
  void flush();
  // Ctrl-C made a write give way; the rest was dropped.
  bool interrupted() const { return interrupted_; }
  // What was gathered so far, taken out, in order.
  std::vector<std::string> take();

 private:
  void flush_when_large();
  // Writes bytes to the descriptor, unless a write failed before.
  void send(std::string_view bytes);

  static constexpr std::size_t kFlushSize = 64 * 1024;
  int fd_ = -1;  // -1 while gathering
  bool failed_ = false;
  bool interrupted_ = false;
  std::string pending_;
  std::vector<std::string> gathered_;
};
