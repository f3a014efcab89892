#include "data/signals.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
// clang-format off: Readline's header uses FILE without including <cstdio>.
#include <readline/readline.h>
// clang-format on

#include "data/data.h"
#include "libkwx/libkw/libkw.h"
#include "libkwx/printf/kw_printf.h"
#include "redirection/heredoc.h"
#include "utils/input.h"

namespace {

// Where kw_open_interruptible stands, as the handlers see it.
enum t_open_state : sig_atomic_t { kNoOpen, kOpenWaiting, kOpenInterrupted };
volatile sig_atomic_t open_state = kNoOpen;
volatile sig_atomic_t prompt_interrupts = 0;

// For as long as it lives, SIGINT no longer restarts the call it interrupts.
class t_sigint_interrupts {
 public:
  t_sigint_interrupts();
  t_sigint_interrupts(const t_sigint_interrupts &) = delete;
  t_sigint_interrupts &operator=(const t_sigint_interrupts &) = delete;
  ~t_sigint_interrupts() { sigaction(SIGINT, &restarting_, nullptr); }

 private:
  struct sigaction restarting_ = {};
};

bool interrupt_open();
bool signal_running_child(int num);
bool passed_to_plain_reader(int num);

}  // namespace

void kw_ctrlc(int num) {
  if (interrupt_open()) return;
  volatile sig_atomic_t *heredoc = kw_get_heredoc();
  if (*heredoc != -1) {
    // The here-document's pending read or wait fails, which ends the document.
    close(*heredoc);
    *heredoc = -1;
    return;
  }
  if (signal_running_child(num)) {
    kw_putchar_fd('\n', 1);
    return;
  }
  if (passed_to_plain_reader(num)) return;
  prompt_interrupts = prompt_interrupts + 1;
  rl_replace_line("", 0);
  rl_on_new_line();
  kw_putchar_fd('\n', 1);
  rl_redisplay();
}

void kw_quit(int num) {
  // The shell's own wait for a FIFO is no program to quit: the key is left to the terminal.
  if (open_state != kNoOpen) return;
  if (signal_running_child(num)) {
    kw_printf("Quit (core dumped)\n");
    return;
  }
  if (passed_to_plain_reader(num)) return;
  rl_replace_line("", 0);
  rl_redisplay();
}

sig_atomic_t kw_prompt_interrupts() {
  return prompt_interrupts;
}

// The state is taken back in one step after the open: a Ctrl-C that wrote its newline is always
// one that drops the line. One that comes after the check but before the call blocks is not seen
// by it; the next one is.
int kw_open_interruptible(const char *path, int flags, mode_t mode) {
  open_state = kOpenWaiting;
  int fd = -1;
  {
    const t_sigint_interrupts interrupts;
    if (open_state == kOpenWaiting) fd = open(path, flags, mode);
  }
  if (__atomic_exchange_n(&open_state, kNoOpen, __ATOMIC_SEQ_CST) == kOpenWaiting) return fd;
  if (fd != -1) close(fd);
  errno = EINTR;
  return -1;
}

namespace {

t_sigint_interrupts::t_sigint_interrupts() {
  struct sigaction interrupting = {};
  interrupting.sa_handler = kw_ctrlc;
  sigemptyset(&interrupting.sa_mask);
  sigaction(SIGINT, &interrupting, &restarting_);
}

bool interrupt_open() {
  if (open_state != kOpenWaiting) return false;
  open_state = kOpenInterrupted;
  kw_putchar_fd('\n', 1);
  return true;
}

// Only the most recent child is signalled; the rest of a pipeline gets the terminal's own signal.
// child_pid stays set until the waiter is done, so a key pressed again while a program outlives
// the first one reaches it again instead of drawing a prompt nobody reads.
bool signal_running_child(int num) {
  const pid_t child = kw_get_data().child_pid;
  if (child <= 1) return false;
  kill(child, num);
  return true;
}

// Off a terminal there is no editor to clear: the reader drops the line it is reading.
bool passed_to_plain_reader(int num) {
  if (kw_input_uses_editor()) return false;
  kw_input_interrupt(num);
  return true;
}

}  // namespace
