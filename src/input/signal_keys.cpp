#include "input/signal_keys.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace {

constexpr std::array<int, 3> kSignals = {SIGINT, SIGQUIT, SIGTSTP};
constexpr std::array<int, 3> kKeys = {VINTR, VQUIT, VSUSP};

}  // namespace

t_signal_keys_as_bytes::t_signal_keys_as_bytes(int fd) : fd_(fd) {
  termios modes = {};
  if (tcgetattr(fd_, &modes) != 0 || (modes.c_lflag & ISIG) == 0) return;
  for (std::size_t at = 0; at < kKeys.size(); ++at) keys_[at] = modes.c_cc[kKeys[at]];
  taken_ = send_signals(false);
}

t_signal_keys_as_bytes::~t_signal_keys_as_bytes() {
  if (taken_) send_signals(true);
}

void t_signal_keys_as_bytes::take_again() {
  if (taken_) taken_ = send_signals(false);
}

// Keys that cannot be given back are tried again at the end.
bool t_signal_keys_as_bytes::give_back_unless_waiting() {
  if (!taken_ || !send_signals(true)) return true;
  int waiting = 0;
  if (ioctl(fd_, FIONREAD, &waiting) == 0 && waiting > 0 && send_signals(false)) return false;
  taken_ = false;
  return true;
}

int t_signal_keys_as_bytes::signal_of(unsigned char byte) const {
  if (!taken_ || byte == _POSIX_VDISABLE) return 0;
  for (std::size_t at = 0; at < keys_.size(); ++at)
    if (keys_[at] == byte) return kSignals[at];
  return 0;
}

// Only the one flag changes: the rest is the editor's, and may have changed meanwhile.
bool t_signal_keys_as_bytes::send_signals(bool on) {
  termios modes = {};
  if (tcgetattr(fd_, &modes) != 0) return false;
  if (((modes.c_lflag & ISIG) != 0) == on) return true;
  if (on)
    modes.c_lflag |= ISIG;
  else
    modes.c_lflag &= ~static_cast<tcflag_t>(ISIG);
  // A key that signals restarts no call.
  int done = 0;
  while ((done = tcsetattr(fd_, TCSANOW, &modes)) == -1 && errno == EINTR) {
  }
  return done == 0;
}
