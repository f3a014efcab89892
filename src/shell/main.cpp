// The shell's entry point: what it was started to do, where its lines come from, the loop.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <new>
#include <optional>

#include "data/data.h"
#include "env/env.h"
#include "execution/running.h"
#include "input/invocation.h"
#include "input/source.h"
#include "input/terminal.h"
#include "shell/line.h"
#include "shell/signals.h"
#include "signals/keys.h"
#include "utils/signal_dispositions.h"

namespace {

void kw_open_standard_descriptors();
void kw_take_signals(const t_invocation &invocation, bool at_terminal);

}  // namespace

int main(int argc, char **argv) {
  kw_open_standard_descriptors();
  const t_invocation invocation = kw_read_invocation(argc, argv);
  if (invocation.mode == t_mode::finished) return invocation.status;
  const t_terminal_place place(invocation.mode == t_mode::person);
  kw_take_signals(invocation, place.taken());
  if (place.taken()) kw_programs_get_own_groups();
  t_data &data = kw_get_data();
  data.exit_code = 0;
  try {
    data.env = init_env(environ);
    if (const int status = kw_input_setup(invocation); status != 0) return status;
  } catch (const std::bad_alloc &) {
    return 1;
  }
  t_line_source &input = kw_input();
  data.input = &input;
  while (const std::optional<t_command_line> line = input.command_line()) {
    kw_line_accepted();
    if (kw_run_read_line(data, *line) == t_outcome::stop_shell) break;
    kw_line_done();
  }
  // Whatever reads standard input after the shell starts where the shell stopped.
  input.give_back();
  data.line.cmds.clear();
  data.env.clear();
  return data.exit_code;
}

namespace {

// A standard descriptor the shell was started without is opened on /dev/null: otherwise the
// first file or pipe the shell opens takes its number and, never closed as a standard one, goes
// on receiving the shell's own prompts and messages. open gives the lowest free number.
void kw_open_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd)
    if (fcntl(fd, F_GETFD) == -1) open("/dev/null", O_RDWR);
}

// Ctrl-C and Ctrl-\ are a person's keys at a prompt. In command mode they end the shell as they
// end the program it runs, or do whatever the shell's parent made of them; a parent that has
// them ignored (a script's program started in the background) has them ignored in every mode.
void kw_take_signals(const t_invocation &invocation, bool at_terminal) {
  kw_keep_inherited_mask();
  if (invocation.mode == t_mode::person) {
    // The keys restart no call: the shell's waits give way to them, see to them, and wait on
    // unless the key ended the wait.
    kw_answer_keys();
    kw_catch_signal(SIGINT, kw_record_key, false);
    kw_catch_signal(SIGQUIT, kw_record_key, false);
  }
  // A reader that went away must not end the shell.
  kw_ignore_in_shell(SIGPIPE);
  // Nor may a limit on file size: a write past it fails and is reported instead.
  kw_ignore_in_shell(SIGXFSZ);
  // At a terminal a stray kill must not end the shell, nor Ctrl-Z stop it: with no job control,
  // nothing would take it up again. A hangup ends it, and its programs with it.
  if (at_terminal) {
    for (const int num : {SIGTERM, SIGTSTP, SIGTTIN, SIGTTOU}) kw_ignore_in_shell(num);
    kw_catch_signal(SIGHUP, kw_hangup, true);
  }
  // An ignored SIGCHLD, inherited from the parent, would lose the status of every child.
  std::signal(SIGCHLD, SIG_DFL);
  // Where the keys are the shell's, the wait for its programs sleeps until a key or a change of
  // a child comes: SIGCHLD is held back but in that sleep, so nothing else is cut short by it.
  if (invocation.mode == t_mode::person) {
    sigset_t child;
    sigemptyset(&child);
    sigaddset(&child, SIGCHLD);
    sigprocmask(SIG_BLOCK, &child, nullptr);
    kw_catch_signal(SIGCHLD, kw_child_changed, true);
  }
}

}  // namespace
