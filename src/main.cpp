// The shell's entry point: what it was started to do, where its lines come from, the loop.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <new>
#include <optional>

#include "data/data.h"
#include "data/line.h"
#include "data/signals.h"
#include "env/env.h"
#include "input/invocation.h"
#include "input/source.h"

namespace {

void kw_open_standard_descriptors();
void kw_take_signals(const t_invocation &invocation);

}  // namespace

int main(int argc, char **argv) {
  kw_open_standard_descriptors();
  const t_invocation invocation = kw_read_invocation(argc, argv);
  if (invocation.mode == t_mode::finished) return invocation.status;
  kw_take_signals(invocation);
  t_data &data = kw_get_data();
  data.exit_code = 0;
  data.child_pid = 0;
  try {
    data.env = init_env(environ);
    if (const int status = kw_input_setup(invocation); status != 0) return status;
  } catch (const std::bad_alloc &) {
    return 1;
  }
  t_line_source &input = kw_input();
  while (const std::optional<t_command_line> line = input.command_line()) {
    const int stop =
        line->dropped ? kw_drop_read_line(data, line->text) : kw_vorn(data, line->text);
    if (stop == 1) break;
  }
  // Whatever reads standard input after the shell starts where the shell stopped.
  input.give_back();
  data.cmds.clear();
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
// end the program it runs, or do whatever the shell's parent made of them.
void kw_take_signals(const t_invocation &invocation) {
  if (invocation.mode == t_mode::person) {
    std::signal(SIGINT, kw_ctrlc);
    std::signal(SIGQUIT, kw_quit);
  }
  // A reader that went away must not end the shell.
  std::signal(SIGPIPE, SIG_IGN);
  // Nor may a limit on file size: a write past it fails and is reported instead.
  std::signal(SIGXFSZ, SIG_IGN);
  // An ignored SIGCHLD, inherited from the parent, would lose the status of every child.
  std::signal(SIGCHLD, SIG_DFL);
}

}  // namespace
