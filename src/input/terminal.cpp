#include "input/terminal.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <iterator>
#include <utility>

#include "utils/signal_mask.h"

namespace {

pid_t kw_wait_for_foreground();
bool kw_same_modes(const termios &one, const termios &other);

}  // namespace

// A background group that changes the foreground gets SIGTTOU: it is held off meanwhile. A
// session leader already leads its group.
t_terminal_place::t_terminal_place(bool person) {
  if (!person || isatty(0) != 1) return;
  const pid_t foreground = kw_wait_for_foreground();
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
void t_terminal_modes::put_back() {
  termios now = {};
  if (!std::exchange(signalled_, false) || !saved_ || tcgetattr(0, &now) != 0 ||
      kw_same_modes(now, modes_))
    return;
  // Ctrl-C restarts no call: one pressed while the output drains is retried past.
  while (tcsetattr(0, TCSADRAIN, &modes_) == -1 && errno == EINTR) {
  }
}

namespace {

// Started in the background, the shell stops with its group, as any program that reads a
// terminal someone else has, until it is brought to the foreground: the modes it finds and the
// lines it reads are then its own. Where SIGTTIN is ignored it cannot stop, and does not wait;
// nor where the signal never stops it (a group nobody could bring back, an orphan, throws it
// away): after a few tries it goes on as from the background.
pid_t kw_wait_for_foreground() {
  struct sigaction ttin = {};
  sigaction(SIGTTIN, nullptr, &ttin);
  if (ttin.sa_handler != SIG_DFL) return tcgetpgrp(0);
  const t_let_through let_through(SIGTTIN);
  pid_t foreground = tcgetpgrp(0);
  for (int tries = 0; foreground != -1 && foreground != getpgrp() && tries < 16; ++tries) {
    kill(0, SIGTTIN);
    foreground = tcgetpgrp(0);
  }
  return foreground;
}

bool kw_same_modes(const termios &one, const termios &other) {
  return one.c_iflag == other.c_iflag && one.c_oflag == other.c_oflag &&
         one.c_cflag == other.c_cflag && one.c_lflag == other.c_lflag &&
         std::equal(std::begin(one.c_cc), std::end(one.c_cc), std::begin(other.c_cc)) &&
         cfgetispeed(&one) == cfgetispeed(&other) && cfgetospeed(&one) == cfgetospeed(&other);
}

}  // namespace
