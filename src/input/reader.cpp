#include "input/reader.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "utils/find_any.h"

t_input_reader::t_input_reader(int fd)
    : fd_(fd), block_(new char[kLargestBlock]), bytes_(block_.get()) {}

t_input_reader::t_input_reader(std::string_view text)
    : fd_(-1), kind_(t_kind::text), bytes_(text.data()), end_(text.size()) {}

// 0 bytes are left out of every line: no argument and no document line can carry one. An append
// that throws leaves the line as it was.
t_read t_input_reader::read_line(std::string &line, const t_line_request &request) {
  return scan_line(request, [&line](std::string_view piece) {
    const std::size_t before = line.size();
    line.append(piece);
    if (piece.find('\0') == std::string_view::npos) return;
    line.erase(std::remove(line.begin() + static_cast<std::ptrdiff_t>(before), line.end(), '\0'),
               line.end());
  });
}

t_read t_input_reader::skip_line(std::string_view kept_part, std::string_view text, bool &matched,
                                 const t_line_request &request) {
  bool same = true;
  std::size_t at = 0;
  const auto compare = [&](std::string_view piece) {
    for (const char c : piece) {
      if (c == '\0') continue;
      same = same && at < text.size() && text[at] == c;
      ++at;
    }
  };
  compare(kept_part);
  while (true) {
    try {
      const t_read got = scan_line(request, compare);
      matched = same && at == text.size();
      return got;
    } catch (const std::bad_alloc &) {
      // A packet that found no room is gone: the line was not text, whatever it held.
      same = false;
    }
  }
}

void t_input_reader::give_back() {
  // What a terminal, a packet or a device gave cannot go back: it stays here for the next line.
  // A text is no input anybody else reads.
  if (kind_ != t_kind::seekable && !reads_stream()) return;
  if (after_return_ && used_ == end_) look_past_return();
  consume_used();
  // Whatever reads the descriptor next may move on from here: the next line starts with a
  // small block, so a script that starts many programs reads little twice.
  block_size_ = kFirstBlock;
}

// A "\r" ended the block the last line came from: the byte after it is looked at now, without
// waiting for it, for a "\n" there still belongs to the line. A pipe or a socket that has
// nothing yet may still bring it: a "\n" that comes first next is the pair's then, and one a
// program takes meanwhile was the program's. What a file holds is all it holds.
void t_input_reader::look_past_return() {
  consume_used();
  const ssize_t got =
      kind_ == t_kind::seekable ? read(fd_, block_.get(), 1) : load_without_waiting(fd_);
  if (got <= 0) {
    after_return_ = !(kind_ == t_kind::seekable || got == 0);
    return;
  }
  after_return_ = false;
  end_ = static_cast<std::size_t>(got);
  if (bytes_[0] == '\n') used_ = 1;
}

std::optional<unsigned char> t_input_reader::take_byte() {
  if (used_ == end_) return std::nullopt;
  return static_cast<unsigned char>(bytes_[used_++]);
}

void t_input_reader::keep_typed(std::string_view bytes) {
  if (!block_) return;
  const std::size_t unread = end_ - used_;
  const std::size_t kept = std::min(bytes.size(), capacity_ - unread);
  std::memmove(block_.get() + kept, bytes_ + used_, unread);
  std::memcpy(block_.get(), bytes.data(), kept);
  used_ = 0;
  end_ = kept + unread;
}

// Hands each piece of the line to take, then moves past it: a take that throws leaves the
// piece in the block.
template <typename Take>
t_read t_input_reader::scan_line(const t_line_request &request, Take take) {
  while (true) {
    pass_newline_after_return();
    const char *const begin = bytes_ + used_;
    const char *const end = bytes_ + end_;
    const std::string_view block(begin, static_cast<std::size_t>(end - begin));
    const char *const line_end = begin + kw_find_any(block, 0, '\n', '\r');
    take(std::string_view(begin, static_cast<std::size_t>(line_end - begin)));
    if (line_end != end) {
      used_ = static_cast<std::size_t>(line_end - bytes_) + 1;
      // At a terminal a "\r" typed ahead while the editor had it may be followed by an Enter
      // of line mode, which is a line of its own.
      if (*line_end == '\r' && kind_ != t_kind::terminal) {
        after_return_ = true;
        pass_newline_after_return();
      }
      return t_read::line;
    }
    used_ = end_;
    const t_read filled = fill(request);
    if (filled != t_read::line) return filled;
  }
}

// The "\n" of a "\r\n" pair is taken with the "\r" as soon as the block shows it, so that a
// program started after the line reads from the next one.
void t_input_reader::pass_newline_after_return() {
  if (!after_return_ || used_ == end_) return;
  after_return_ = false;
  if (bytes_[used_] == '\n') ++used_;
}
