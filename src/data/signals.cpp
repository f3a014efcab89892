#include "data/signals.h"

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

bool signal_running_child(int num);
bool passed_to_plain_reader(int num);

}  // namespace

void kw_ctrlc(int num) {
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
  rl_replace_line("", 0);
  rl_on_new_line();
  kw_putchar_fd('\n', 1);
  rl_redisplay();
}

void kw_quit(int num) {
  if (signal_running_child(num)) {
    kw_printf("Quit (core dumped)\n");
    return;
  }
  if (passed_to_plain_reader(num)) return;
  rl_replace_line("", 0);
  rl_redisplay();
}

namespace {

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
