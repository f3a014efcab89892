#include "output/output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "output/interruptible.h"
#include "output/message.h"
#include "signals/keys.h"

// A write cut short waited, and a key may have cut it: the key is seen to there, before the
// rest is written, as it would be at any other wait of the shell's.
bool kw_write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno != EINTR) return false;
      written = 0;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
    if (!bytes.empty()) kw_see_to_keys();
  }
  return true;
}

bool kw_write_all(int fd, std::span<iovec> pieces) {
  while (!pieces.empty()) {
    ssize_t written = writev(fd, pieces.data(), static_cast<int>(pieces.size()));
    if (written < 0) {
      if (errno != EINTR) return false;
      written = 0;
    }
    // Past the pieces written whole, into the one written in part.
    while (!pieces.empty() && static_cast<std::size_t>(written) >= pieces.front().iov_len) {
      written -= static_cast<ssize_t>(pieces.front().iov_len);
      pieces = pieces.subspan(1);
    }
    if (written > 0) {
      pieces.front().iov_base = static_cast<char *>(pieces.front().iov_base) + written;
      pieces.front().iov_len -= static_cast<std::size_t>(written);
    }
    if (!pieces.empty()) kw_see_to_keys();
  }
  return true;
}

bool kw_write_output(int fd, std::string_view bytes) {
  if (fd > 2 ? kw_write_interruptible(fd, bytes) : kw_write_all(fd, bytes)) return true;
  if (errno != EPIPE && errno != EINTR)
    kw_error_message("vorn: write: ", std::strerror(errno), "\n");
  return false;
}

// A large piece sent to a descriptor goes out as it stands, after what came before it: a copy
// would cost as much again as its write.
t_output &t_output::operator<<(std::string_view bytes) {
  if (fd_ != -1 && bytes.size() >= kFlushSize) {
    if (!pending_.empty()) flush();
    send(bytes);
    return *this;
  }
  pending_.append(bytes);
  flush_when_large();
  return *this;
}

t_output &t_output::operator<<(char byte) {
  pending_.push_back(byte);
  flush_when_large();
  return *this;
}

void t_output::flush() {
  if (fd_ == -1) return;
  send(pending_);
  pending_.clear();
}

void t_output::send(std::string_view bytes) {
  if (failed_ || kw_write_output(fd_, bytes)) return;
  failed_ = true;
  interrupted_ = errno == EINTR;
}

std::vector<std::string> t_output::take() {
  if (!pending_.empty()) gathered_.push_back(std::exchange(pending_, {}));
  return std::exchange(gathered_, {});
}

// 65,535 bytes still wait; 65,536 go.
void t_output::flush_when_large() {
  if (pending_.size() < kFlushSize) return;
  if (fd_ == -1)
    gathered_.push_back(std::exchange(pending_, {}));
  else
    flush();
}
