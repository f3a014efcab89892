#include "input/reader.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

bool still_wanted(const t_line_request &request);
bool kw_wait_for_input(const t_line_request &request);
ssize_t read_retrying(int fd, char *bytes, std::size_t count);

}  // namespace

t_input_reader::t_input_reader(int fd)
    : fd_(fd), block_(new char[kLargestBlock]), bytes_(block_.get()) {}

t_input_reader::t_input_reader(std::string_view text)
    : fd_(-1), kind_(t_kind::text), bytes_(text.data()), end_(text.size()) {}

t_input_reader::~t_input_reader() {
  for (int end : copy_)
    if (end != -1) close(end);
}

// 0 bytes are left out of every line: no argument and no document line can carry one. An append
// that throws leaves the line as it was.
t_read t_input_reader::read_line(std::string &line, const t_line_request &request) {
  return scan_line(request, [&line](std::string_view piece) {
    const std::size_t before = line.size();
    line.append(piece);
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
  const t_read got = scan_line(request, compare);
  matched = same && at == text.size();
  return got;
}

void t_input_reader::give_back() {
  // What a terminal or a device gave cannot go back: it stays here for the next line. A text
  // is no input anybody else reads.
  if (kind_ == t_kind::terminal || kind_ == t_kind::device || kind_ == t_kind::text) return;
  consume_used();
  // Whatever reads the descriptor next may move on from here: the next line starts with a
  // small block, so a script that starts many programs reads little twice.
  block_size_ = kFirstBlock;
}

std::optional<unsigned char> t_input_reader::take_byte() {
  if (used_ == end_) return std::nullopt;
  return static_cast<unsigned char>(bytes_[used_++]);
}

// Hands each piece of the line to take, then moves past it: a take that throws leaves the
// piece in the block.
template <typename Take>
t_read t_input_reader::scan_line(const t_line_request &request, Take take) {
  while (true) {
    const char *const begin = bytes_ + used_;
    const char *const end = bytes_ + end_;
    const char *const line_end =
        request.ends == t_line_ends::newline
            ? std::find(begin, end, '\n')
            : std::find_if(begin, end, [](char c) { return c == '\n' || c == '\r'; });
    take(std::string_view(begin, static_cast<std::size_t>(line_end - begin)));
    if (line_end != end) {
      used_ = static_cast<std::size_t>(line_end - bytes_) + 1;
      return t_read::line;
    }
    used_ = end_;
    const t_read filled = fill(request);
    if (filled != t_read::line) return filled;
  }
}

// Gives the block new bytes (t_read::line), or tells why there are none.
t_read t_input_reader::fill(const t_line_request &request) {
  if (kind_ == t_kind::text) return t_read::end;
  consume_used();
  if (kind_ == t_kind::unknown) kind_ = kind_of_descriptor();
  while (true) {
    if (!still_wanted(request)) return t_read::interrupted;
    const ssize_t got = load(*request.fd, request);
    if (got > 0) {
      end_ = static_cast<std::size_t>(got);
      // Blocks grow while a line or a document goes on, so a long one costs linear time.
      block_size_ = std::min(block_size_ * 2, kLargestBlock);
      return t_read::line;
    }
    if (got == 0) return t_read::end;
    if (errno == EINTR) continue;
    // A failed read ends the input, unless Ctrl-C took the descriptor away.
    return still_wanted(request) ? t_read::end : t_read::interrupted;
  }
}

// One read of new bytes into the block; -1 with EINTR after a wait, to look at the request again.
ssize_t t_input_reader::load(int fd, const t_line_request &request) {
  switch (kind_) {
    case t_kind::seekable:
      return read(fd, block_.get(), block_size_);
    case t_kind::pipe:
    case t_kind::socket: {
      const ssize_t got = peek_without_waiting(fd);
      if (got == -1 && errno == EAGAIN) {
        kw_wait_for_input(request);
        errno = EINTR;
      }
      return got;
    }
    default:
      if (!kw_wait_for_input(request)) {
        errno = EINTR;
        return -1;
      }
      // A terminal in line mode gives at most what was typed; any other device a byte a time.
      return read(fd, block_.get(), kind_ == t_kind::terminal ? kLargestBlock : 1);
  }
}

// Copies what the pipe or socket holds into the block without taking it from the input.
ssize_t t_input_reader::peek_without_waiting(int fd) {
  if (kind_ == t_kind::socket) {
    const ssize_t got = recv(fd, block_.get(), block_size_, MSG_PEEK | MSG_DONTWAIT);
    return got == -1 && errno == ENOTSOCK ? read_bytewise() : got;
  }
  // With no pipe to copy into, the input is read a byte at a time.
  if (copy_[0] == -1 && pipe2(copy_, O_CLOEXEC) == -1) return read_bytewise();
  const ssize_t copied = tee(fd, copy_[1], block_size_, SPLICE_F_NONBLOCK);
  if (copied == -1 && errno == EINVAL) return read_bytewise();
  if (copied <= 0) return copied;
  return read_retrying(copy_[0], block_.get(), static_cast<std::size_t>(copied));
}

// The input cannot be looked into after all: from now on a byte a time, which needs no give-back.
ssize_t t_input_reader::read_bytewise() {
  kind_ = t_kind::device;
  errno = EINTR;
  return -1;
}

// Takes from the input what the block handed out and forgets the block: a seekable input is
// put back before what was not used, a pipe or a socket gives up exactly the used bytes.
void t_input_reader::consume_used() {
  if (kind_ == t_kind::seekable && used_ < end_)
    lseek(fd_, -static_cast<off_t>(end_ - used_), SEEK_CUR);
  // The bytes taken are the ones the block holds already.
  if ((kind_ == t_kind::pipe || kind_ == t_kind::socket) && used_ > 0)
    read_retrying(fd_, block_.get(), used_);
  used_ = 0;
  end_ = 0;
}

t_input_reader::t_kind t_input_reader::kind_of_descriptor() const {
  struct stat status;
  if (fstat(fd_, &status) == -1) return t_kind::device;
  if (S_ISREG(status.st_mode) || S_ISBLK(status.st_mode)) return t_kind::seekable;
  if (S_ISFIFO(status.st_mode)) return t_kind::pipe;
  if (S_ISSOCK(status.st_mode)) {
    // Only a byte stream can be peeked at and then taken in part.
    int type = 0;
    socklen_t size = sizeof type;
    getsockopt(fd_, SOL_SOCKET, SO_TYPE, &type, &size);
    return type == SOCK_STREAM ? t_kind::socket : t_kind::device;
  }
  return isatty(fd_) == 1 ? t_kind::terminal : t_kind::device;
}

namespace {

bool still_wanted(const t_line_request &request) {
  return *request.fd != -1 && (request.dropped == nullptr || *request.dropped == 0);
}

// Waits until the request's descriptor has input or a signal arrived; false when the signal
// took the reading away. The signals are held while the request is looked at, so one that comes
// just before the wait still ends it.
bool kw_wait_for_input(const t_line_request &request) {
  sigset_t held;
  sigset_t saved;
  sigemptyset(&held);
  sigaddset(&held, SIGINT);
  sigaddset(&held, SIGQUIT);
  sigprocmask(SIG_BLOCK, &held, &saved);
  if (still_wanted(request)) {
    pollfd ready{*request.fd, POLLIN, 0};
    ppoll(&ready, 1, nullptr, &saved);
  }
  sigprocmask(SIG_SETMASK, &saved, nullptr);
  return still_wanted(request);
}

// Reads count bytes unless the input ends or fails first; the number read.
ssize_t read_retrying(int fd, char *bytes, std::size_t count) {
  std::size_t have = 0;
  while (have < count) {
    const ssize_t got = read(fd, bytes + have, count - have);
    if (got == -1 && errno == EINTR) continue;
    if (got <= 0) break;
    have += static_cast<std::size_t>(got);
  }
  return static_cast<ssize_t>(have);
}

}  // namespace
