// The reader's side of its descriptor: what kind of input it is, how new bytes are had from
// each kind without taking more than the lines use, and how the used ones are taken.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>

#include "input/reader.h"
#include "signals/keys.h"
#include "utils/signal_mask.h"

namespace {

bool still_wanted(const t_line_request &request);
bool kw_wait_for_input(const t_line_request &request);
ssize_t read_retrying(int fd, char *bytes, std::size_t count);

}  // namespace

// Gives the block new bytes (t_read::line), or tells why there are none.
t_read t_input_reader::fill(const t_line_request &request) {
  if (kind_ == t_kind::text) return t_read::end;
  consume_used();
  if (kind_ == t_kind::unknown) kind_ = kind_of_descriptor();
  if (kind_ == t_kind::ended) return t_read::end;
  while (true) {
    if (!still_wanted(request)) return t_read::interrupted;
    const ssize_t got = load(request.fd->get(), request);
    if (got > 0) {
      end_ = static_cast<std::size_t>(got);
      // Blocks grow while a line or a document goes on, so a long one costs linear time.
      block_size_ = std::min(block_size_ * 2, kLargestBlock);
      return t_read::line;
    }
    if (got == 0) return t_read::end;
    // A descriptor left non-blocking by somebody else gives nothing yet: wait again.
    if (errno == EINTR || errno == EAGAIN) continue;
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
    case t_kind::socket:
    case t_kind::packets: {
      const ssize_t got = load_without_waiting(fd);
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

// New bytes of a pipe or a socket in the block; -1 with EAGAIN when it has none yet.
ssize_t t_input_reader::load_without_waiting(int fd) {
  if (kind_ == t_kind::pipe) return copy_from_pipe(fd);
  const ssize_t got = kind_ == t_kind::packets
                          ? take_packet(fd)
                          : recv(fd, block_.get(), block_size_, MSG_PEEK | MSG_DONTWAIT);
  return got == -1 && errno == ENOTSOCK ? read_bytewise() : got;
}

// Copies what the pipe holds into the block without taking it from the input.
ssize_t t_input_reader::copy_from_pipe(int fd) {
  // With no pipe to copy into, the input is read a byte at a time.
  if (!copy_read_) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) == -1) return read_bytewise();
    copy_read_.reset(ends[0]);
    copy_write_.reset(ends[1]);
  }
  const ssize_t copied = tee(fd, copy_write_.get(), block_size_, SPLICE_F_NONBLOCK);
  if (copied == -1 && errno == EINVAL) return read_bytewise();
  if (copied <= 0) return copied;
  if (read_retrying(copy_read_.get(), block_.get(), static_cast<std::size_t>(copied)) == copied)
    return copied;
  // What is left of the copy would come before the next one; the input still holds it all.
  return read_bytewise();
}

// Takes the next packet whole into the block, grown to hold it: a packet cannot be taken in
// part, so what it holds beyond the line stays here. An empty packet is left in the socket: it
// is the sender's end of the input, also for whoever reads after the shell.
ssize_t t_input_reader::take_packet(int fd) {
  while (true) {
    iovec room{block_.get(), capacity_};
    msghdr message{};
    message.msg_iov = &room;
    message.msg_iovlen = 1;
    // With MSG_TRUNC the size is the packet's own, where the protocol can tell it.
    const ssize_t size = recvmsg(fd, &message, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
    if (size <= 0) return size;
    // A read shorter than the packet throws its rest away.
    if ((message.msg_flags & MSG_TRUNC) == 0)
      return recv(fd, nullptr, 0, MSG_DONTWAIT) == -1 ? -1 : size;
    make_room_for_packet(std::max(static_cast<std::size_t>(size), 2 * capacity_), fd);
  }
}

// Without the room, the packet is thrown away before the failure is passed on, so that the
// reading goes on after it; it is gone whether or not the throwing away found it still there.
void t_input_reader::make_room_for_packet(std::size_t size, int fd) {
  char *const room = new (std::nothrow) char[size];
  if (room == nullptr) {
    static_cast<void>(recv(fd, nullptr, 0, MSG_DONTWAIT));
    throw std::bad_alloc();
  }
  block_.reset(room);
  bytes_ = room;
  capacity_ = size;
}

// The input cannot be looked into after all: from now on a byte a time, which needs no give-back.
ssize_t t_input_reader::read_bytewise() {
  copy_read_.reset();
  copy_write_.reset();
  kind_ = t_kind::device;
  errno = EINTR;
  return -1;
}

// Takes from the input what the block handed out and forgets the block: a seekable input is
// put back before what was not used, a pipe or a socket gives up exactly the used bytes.
void t_input_reader::consume_used() {
  if (kind_ == t_kind::seekable && used_ < end_ &&
      lseek(fd_, -static_cast<off_t>(end_ - used_), SEEK_CUR) == -1) {
    // The offset cannot be put back: the rest of the block is the next lines, and from here on
    // the input is read a byte at a time, so that it is never again read past a line.
    kind_ = t_kind::device;
    return;
  }
  // The bytes taken are the ones the block holds already, unless somebody else took from the
  // input: what it holds then may be what was handed out, and nothing more is read.
  if ((kind_ == t_kind::pipe || kind_ == t_kind::socket) && used_ > 0 &&
      read_retrying(fd_, block_.get(), used_) != static_cast<ssize_t>(used_))
    kind_ = t_kind::ended;
  used_ = 0;
  end_ = 0;
}

t_input_reader::t_kind t_input_reader::kind_of_descriptor() const {
  struct stat status;
  if (fstat(fd_, &status) == -1) return t_kind::device;
  if (S_ISREG(status.st_mode) || S_ISBLK(status.st_mode)) return t_kind::seekable;
  if (S_ISFIFO(status.st_mode)) return t_kind::pipe;
  if (S_ISSOCK(status.st_mode)) {
    int type = 0;
    socklen_t size = sizeof type;
    // A byte at a time is right for a stream and repeats nothing of any other socket.
    if (getsockopt(fd_, SOL_SOCKET, SO_TYPE, &type, &size) == -1) return t_kind::device;
    // Only a byte stream can be peeked at and then taken in part; the others keep the bounds
    // of what was sent.
    return type == SOCK_STREAM ? t_kind::socket : t_kind::packets;
  }
  return isatty(fd_) == 1 ? t_kind::terminal : t_kind::device;
}

namespace {

// The keys that came are seen to first: one of them may take the reading away.
bool still_wanted(const t_line_request &request) {
  kw_see_to_keys();
  return !request.fd->is_taken_away() && (request.drop == nullptr || request.drop->reading());
}

// Waits until the request's descriptor has input or a key came; false when the key took the
// reading away. The keys are held while the request is looked at, so one that comes just before
// the wait still ends it. A wait that fails is as good as a wake-up: the caller
// reads or looks again.
bool kw_wait_for_input(const t_line_request &request) {
  {
    const t_held_signals held({SIGINT, SIGQUIT});
    if (still_wanted(request)) {
      pollfd ready{request.fd->get(), POLLIN, 0};
      ppoll(&ready, 1, nullptr, &held.saved());
    }
  }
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
