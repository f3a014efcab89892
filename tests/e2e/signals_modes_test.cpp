#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "helpers/processes.h"
#include "line_check.h"
#include "shell_session.h"

namespace vorn_e2e {
namespace {

struct t_modes_case {
  const char *name;
  std::string line;
};

void PrintTo(const t_modes_case &c, std::ostream *os) {
  *os << c.name;
}

class TerminalModes : public testing::TestWithParam<t_modes_case> {};

// A program that changed the terminal's modes and could not put them back, for a signal ended
// it: the next program finds the modes the line was read in.
TEST_P(TerminalModes, ComeBackAfterTheProgram) {
  t_shell_session shell;
  const std::string before = shell.type_line("stty -g");
  shell.type_line(GetParam().line);
  EXPECT_EQ(shell.type_line("stty -g"), before);
  // Lines are echoed and Ctrl-C reaches the next program again.
  shell.type("sh -c 'echo started; exec cat'\n");
  shell.wait_for("started\r\n");
  shell.type("typed\n");
  EXPECT_EQ(shell.wait_for("typed\r\ntyped\r\n"), "typed\r\ntyped\r\n");
  shell.press_ctrl_c();
  EXPECT_EQ(shell.wait_for_prompt_beside_echo("^C"), "\r\n" + shell.prompt());
  EXPECT_EQ(shell.type_line("echo $?"), "130\n");
}

INSTANTIATE_TEST_SUITE_P(
    Programs, TerminalModes,
    testing::Values(
        t_modes_case{"RawAndKilled", "sh -c 'stty raw -echo; kill -KILL $$'"},
        t_modes_case{"NoSignalsAndKilled", "sh -c 'stty -isig -icanon -echo; kill -TERM $$'"},
        t_modes_case{"StoppedAndKilled", "sh -c 'stty raw -echo; kill -STOP $$; kill -KILL $$'"}),
    [](const testing::TestParamInfo<t_modes_case> &info) { return info.param.name; });

// Without the line editor too (an editor's shell buffer): the prompt comes in the modes the last
// line was typed in.
TEST_P(TerminalModes, ComeBackAfterTheProgramWithoutTheEditor) {
  t_shell_options options;
  options.environment = environment_with({"TERM=dumb", "INSIDE_EMACS=29.1,comint"});
  options.prompts = false;
  t_shell_session shell(options);
  const std::string prompt = shell.prompt();
  shell.wait_for(prompt);
  shell.type("stty -g\n");
  const std::string before = shell.wait_for(prompt);
  shell.type(GetParam().line + "\n");
  shell.wait_for(prompt);
  shell.type("stty -g\n");
  EXPECT_EQ(shell.wait_for(prompt), before);
}

// What a program that ends by itself leaves is a setting: `stty` at the prompt lasts for the
// lines after it, with the editor and without it, until a program a signal ends puts back the
// modes its line was read in.
TEST(TerminalModesSet, LastUntilAProgramIsKilled) {
  for (const bool editor : {true, false}) {
    SCOPED_TRACE(editor ? "with the editor" : "without the editor");
    t_shell_options options;
    if (!editor) {
      options.environment = environment_with({"TERM=dumb", "INSIDE_EMACS=29.1,comint"});
      options.prompts = false;
    }
    t_shell_session shell(options);
    if (!editor) shell.wait_for(shell.prompt());
    // What the line printed, its echo without the editor included.
    const auto run = [&](const std::string &line) {
      if (editor) return shell.type_line(line);
      shell.type(line + "\n");
      return shell.wait_for(shell.prompt());
    };
    run("stty -ixon intr ^G");
    const std::string set = run("stty -g");
    run("echo between");
    EXPECT_EQ(run("stty -g"), set);
    const std::string shown = run("stty -a");
    EXPECT_NE(shown.find("intr = ^G;"), std::string::npos) << shown;
    EXPECT_NE(shown.find(" -ixon"), std::string::npos) << shown;
    // A program killed in raw mode: the modes of its line come back, the setting among them.
    const std::string lasting = run("stty -g");
    run("sh -c 'stty raw -echo; kill -KILL $$'");
    EXPECT_EQ(run("stty -g"), lasting);
  }
}

// A program before a built-in gets the terminal only once the built-in is done: one that set the
// modes meanwhile was stopped for touching the terminal from the background, not by anybody's
// signal, and what it sets once it goes on lasts too. The built-in writes into a full FIFO until
// the test drains it.
TEST(TerminalModesSet, BeforeABuiltInLastToo) {
  t_shell_session shell;
  const t_full_fifo fifo(shell.directory() / "ff");
  shell.type("sh -c 'echo $$ > pid; exec stty erase ^H' | echo set > ff\n");
  shell.wait_for_system_call(SYS_write);
  std::optional<std::string> pid;
  while (!(pid = file_text(shell.directory() / "pid")) || pid->empty() || pid->back() != '\n')
    shell.holds_terminal();
  pid->pop_back();
  while (process_state(*pid) != 'T' && process_state(*pid) != 'X') shell.holds_terminal();
  fifo.drain();
  shell.wait_for_prompt();
  const std::string shown = shell.type_line("stty -a");
  EXPECT_NE(shown.find("erase = ^H;"), std::string::npos) << shown;
}

}  // namespace
}  // namespace vorn_e2e
