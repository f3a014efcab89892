// The shell's entry point: start-up, the read-evaluate loop and shutdown.
#include <fcntl.h>
#include <sys/wait.h>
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
#include "data/signals.h"
#include "env/env.h"
#include "execution/execution.h"
#include "format/format.h"
#include "libkwx/printf/kw_printf.h"
#include "parse/parse.h"
#include "redirection/heredoc.h"
#include "redirection/redirection.h"
#include "syntax/syntax.h"
#include "utils/input.h"

namespace {

void kw_open_standard_descriptors();
std::optional<t_command_line> kw_get_user_input();
std::optional<t_command_line> kw_edited_line(const std::string &prompt);
std::optional<std::string> kw_prompt();
int kw_vorn(t_data &data, std::string_view line);
void kw_drop_read_line(const t_data &data, std::string_view line);
void kw_drop_documents(const t_data &data, std::string_view line, std::string line_clean);
void kw_cmds_waiter(t_data &data);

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

// Runs the stages over one line, stopping at the first that refuses it; 1 when the shell must
// stop. A failed allocation drops the line, not the shell.
int kw_vorn(t_data &data, std::string_view line) {
  kw_heredoc_new_line();
  bool checked = false;
  std::string line_clean;
  try {
    if (kw_syntax_verif(data, line) != 0) return 0;
    // Only a line that passes has documents: the lines after a refused one are lines of their own.
    checked = true;
    line_clean = kw_formater(data, line);
    if (line_clean.empty()) return 0;
    if (kw_cmds_parser(data, line_clean) != 0) {
      data.cmds.clear();
      kw_throw_away_unread_documents(line_clean);
      return 0;
    }
    if (kw_cmds_executor(data) == 1) return 1;
    kw_cmds_waiter(data);
    data.cmds.clear();
  } catch (const std::bad_alloc &) {
    kw_eprintf("vorn: malloc failed\n");
    // Nothing of the dropped line may reach the next one; what it started is waited for.
    kw_cmds_waiter(data);
    data.cmds.clear();
    if (checked) kw_drop_documents(data, line, std::move(line_clean));
  }
  return 0;
}

// A line that met a failed allocation while it was read: nothing of it runs, but when it passes
// the check, its documents are read and thrown away.
void kw_drop_read_line(const t_data &data, std::string_view line) {
  kw_heredoc_new_line();
  if (kw_syntax_passes(line)) kw_drop_documents(data, line, {});
}

// The documents of a dropped line that were not read yet are read and thrown away, so that none
// of their lines is taken for a command. A line whose shaping was cut short is shaped again: the
// same line and store give the same words, and the status is still the one it was shaped with.
// When even that finds no memory, nothing better can be done.
void kw_drop_documents(const t_data &data, std::string_view line, std::string line_clean) {
  try {
    if (line_clean.empty()) line_clean = kw_formater(data, line);
    kw_throw_away_unread_documents(line_clean);
  } catch (const std::bad_alloc &) {
  }
}

// Waits for every started child in list order; each one's status overwrites the last.
void kw_cmds_waiter(t_data &data) {
  for (const t_cmd &cmd : data.cmds) {
    if (cmd.own_cmd || cmd.pid <= 0) continue;
    int status = 0;
    if (waitpid(cmd.pid, &status, 0) == -1) continue;
    if (WIFSIGNALED(status))
      data.exit_code = WTERMSIG(status) == SIGKILL ? 131 : 130;
    else
      data.exit_code = WEXITSTATUS(status);
  }
  data.child_pid = 0;
}

}  // namespace
