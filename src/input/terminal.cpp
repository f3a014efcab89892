#include "input/terminal.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <iterator>

#include "utils/signal_mask.h"

namespace {

bool kw_same_modes(const termios &one, const termios &other);

}  // namespace

// A background group that changes the foreground gets SIGTTOU: it is held off meanwhile. A
// session leader already leads its group.
t_terminal_place::t_terminal_place(bool person) {
  if (!person || isatty(0) != 1) return;
  const pid_t foreground = tcgetpgrp(0);
  if (foreground == -1 || foreground != getpgrp()) return;
  const t_held_signals held({SIGTTOU});
  if (getpgrp() != getpid() && setpgid(0, 0) != 0) return;
  if (tcsetpgrp(0, getpgrp()) != 0) return;
  previous_ = foreground;
}

t_terminal_place::~t_terminal_place() {
  if (previous_ == -1 || previous_ == getpgrp()) return;
  const t_held_signals held({SIGTTOU});
  tcsetpgrp(0, previous_);
}

void t_terminal_modes::save() {
  saved_ = tcgetattr(0, &modes_) == 0;
}

// SIGTTOU is ignored at a terminal, so a shell left in the background is not stopped here.
void t_terminal_modes::put_back() const {
  termios now = {};
  if (!saved_ || tcgetattr(0, &now) != 0 || kw_same_modes(now, modes_)) return;
  // Ctrl-C restarts no call: one pressed while the output drains is retried past.
  while (tcsetattr(0, TCSADRAIN, &modes_) == -1 && errno == EINTR) {
  }
}

namespace {

bool kw_same_modes(const termios &one, const termios &other) {
  return one.c_iflag == other.c_iflag && one.c_oflag == other.c_oflag &&
         one.c_cflag == other.c_cflag && one.c_lflag == other.c_lflag &&
         std::equal(std::begin(one.c_cc), std::end(one.c_cc), std::begin(other.c_cc)) &&
         cfgetispeed(&one) == cfgetispeed(&other) && cfgetospeed(&one) == cfgetospeed(&other);
}

}  // namespace
