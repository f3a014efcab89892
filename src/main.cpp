// The shell's entry point: start-up, the read-evaluate loop and shutdown.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
// clang-format off: Readline's headers use FILE without including <cstdio>.
#include <readline/history.h>
#include <readline/readline.h>
// clang-format on

#include "builtins/pwd.h"
#include "completion/completion.h"
#include "data/data.h"
#include "data/line.h"
#include "data/signals.h"
#include "env/env.h"
#include "libkwx/printf/kw_printf.h"
#include "utils/input.h"

namespace {

void kw_open_standard_descriptors();
std::optional<t_command_line> kw_get_user_input();
std::optional<t_command_line> kw_edited_line(const std::string &prompt);
std::optional<std::string> kw_prompt();

}  // namespace

int main() {
  kw_open_standard_descriptors();
  std::signal(SIGINT, kw_ctrlc);
  std::signal(SIGQUIT, kw_quit);
  // A reader that went away must not end the shell.
  std::signal(SIGPIPE, SIG_IGN);
  // Nor may a limit on file size: a write past it fails and is reported instead.
  std::signal(SIGXFSZ, SIG_IGN);
  t_data &data = kw_get_data();
  data.exit_code = 0;
  data.child_pid = 0;
  try {
    data.env = init_env(environ);
    kw_input_setup();
    if (kw_input_uses_editor()) kw_completion_setup();
  } catch (const std::bad_alloc &) {
    return 1;
  }
  while (const std::optional<t_command_line> line = kw_get_user_input()) {
    if (line->dropped)
      kw_drop_read_line(data, line->text);
    else if (kw_vorn(data, line->text) == 1)
      break;
  }
  // Whatever reads standard input after the shell starts where the shell stopped.
  kw_input_give_back();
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

// Shows the prompt and reads one line; none when the loop must end. Off a terminal the line
// editor is never started: a script's bytes are data, and there is nobody to recall a history.
std::optional<t_command_line> kw_get_user_input() {
  const std::optional<std::string> prompt = kw_prompt();
  if (!prompt) return std::nullopt;
  std::optional<t_command_line> line =
      kw_input_uses_editor() ? kw_edited_line(*prompt) : kw_input_command_line(*prompt);
  if (!line) kw_printf("exit\n");
  return line;
}

// A line that meets a failed allocation is dropped, and held once more for its documents; one
// that cannot be held at all is forgotten, and the next one read.
std::optional<t_command_line> kw_edited_line(const std::string &prompt) {
  while (true) {
    const std::unique_ptr<char, decltype(&std::free)> line(readline(prompt.c_str()), &std::free);
    if (!line) return std::nullopt;
    // Only the history in memory: no file is read or written.
    if (*line != '\0') add_history(line.get());
    try {
      return t_command_line{line.get()};
    } catch (const std::bad_alloc &) {
      kw_eprintf("vorn: malloc failed\n");
    }
    try {
      return t_command_line{line.get(), true};
    } catch (const std::bad_alloc &) {
    }
  }
}

// The current directory followed by "$ "; none after get_pwd failed. Without the memory for it
// the line is read after a bare "$ ", which needs none: a passing shortage must not end the shell.
std::optional<std::string> kw_prompt() {
  try {
    std::optional<std::string> pwd = get_pwd(2);
    if (!pwd) return std::nullopt;
    return *pwd + "$ ";
  } catch (const std::bad_alloc &) {
    kw_eprintf("vorn: malloc failed\n");
    return std::string("$ ");
  }
}

}  // namespace
