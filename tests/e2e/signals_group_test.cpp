#include <gtest/gtest.h>

#include <string>

#include "shell_session.h"
#include "helpers/signal_masks.h"

namespace vorn_e2e {
namespace {

// The shell started by a parent at the terminal, which says "after" once the shell is done.
struct t_parent {
  const char *name;
  std::string line;
};

void PrintTo(const t_parent &parent, std::ostream *os) {
  *os << parent.name;
}

const std::string kShell = VORN_BINARY;

// A program's SigIgn line: nothing the shell ignores for itself, only what it inherited.
void expect_defaults(const std::string &line) {
  EXPECT_EQ(mask_of(line, "SigIgn"), inherited_ignored()) << line;
}

class UnderAParent : public testing::TestWithParam<t_parent> {
 protected:
  UnderAParent() {
    shell_.type(GetParam().line + "\n");
    shell_.wait_for(GetParam().line + "\r\n");
    shell_.wait_for_prompt();
  }

  // The shell ends, and its parent goes on after it.
  void expect_the_parent_going_on() {
    EXPECT_EQ(shell_.type_line("exit"), "exit\nafter\n");
    EXPECT_EQ(shell_.type_line("echo $?"), "0\n");
    EXPECT_EQ(shell_.error_output(), "");
  }

  // The outer shell at the terminal runs the parent.
  t_shell_session shell_;
};

// The keys reach the shell and its program only: the parent waits on.
TEST_P(UnderAParent, CtrlBackslashQuitsTheProgramOnly) {
  shell_.type("sh -c 'echo started; exec sleep 100'\n");
  shell_.wait_for("started\r\n");
  shell_.press_ctrl_backslash();
  EXPECT_EQ(shell_.wait_for_prompt_beside_echo("^\\"), "Quit (core dumped)\r\n" + shell_.prompt());
  EXPECT_EQ(shell_.type_line("echo $?"), "130\n");
  expect_the_parent_going_on();
}

TEST_P(UnderAParent, CtrlCAtThePromptClearsTheLineOnly) {
  shell_.type("echo dropped");
  shell_.wait_until_keys_read();
  shell_.press_ctrl_c();
  EXPECT_EQ(shell_.wait_for_prompt_beside_echo("^C"), "echo dropped\r\n" + shell_.prompt());
  expect_the_parent_going_on();
}

// Ctrl-Z stops neither the shell at its prompt nor, for good, the program it runs: nothing could
// take it up again.
TEST_P(UnderAParent, CtrlZAtThePromptDoesNothing) {
  shell_.type("echo kept");
  shell_.wait_until_keys_read();
  shell_.type("\x1a");
  EXPECT_EQ(shell_.type_line(""), "kept\n");
  expect_the_parent_going_on();
}

TEST_P(UnderAParent, CtrlZOnAProgramLetsItGoOn) {
  // A read that the stop interrupts is read again.
  shell_.type(
      "sh -c 'trap \"echo continued\" CONT; echo started; while [ -z \"$x\" ]; do read x; done; "
      "echo got $x'\n");
  shell_.wait_for("started\r\n");
  shell_.type("\x1a");
  shell_.wait_for_beside_echo("^Z", "continued\r\n");
  shell_.type("x\n");
  shell_.wait_for("got x\r\n");
  shell_.wait_for_prompt();
  EXPECT_EQ(shell_.type_line("echo $?"), "0\n");
  expect_the_parent_going_on();
}

// A program's kill 0 (a script's trap 'kill 0' EXIT) ends the programs of the shell's group,
// not the shell; every program starts with each signal at its default.
TEST_P(UnderAParent, AProgramsKillZeroLeavesTheShell) {
  EXPECT_EQ(shell_.type_line("sh -c 'kill 0'"), "");
  EXPECT_EQ(shell_.type_line("echo $?"), "130\n");
  expect_defaults(shell_.type_line("grep SigIgn /proc/self/status"));
  expect_the_parent_going_on();
}

INSTANTIATE_TEST_SUITE_P(
    Parents, UnderAParent,
    testing::Values(t_parent{"WithoutJobControl", "sh -c '" + kShell + "; echo after'"},
                    t_parent{"WithJobControl", "bash --norc -i -c '" + kShell + "; echo after'"}),
    [](const testing::TestParamInfo<t_parent> &info) { return info.param.name; });

// At the terminal itself, as a login shell.
TEST(ShellsOwnGroup, ProgramsStartWithTheDefaults) {
  t_shell_session shell;
  expect_defaults(shell.type_line("grep SigIgn /proc/self/status"));
  EXPECT_EQ(shell.type_line("sh -c 'kill 0'"), "");
  EXPECT_EQ(shell.type_line("echo alive"), "alive\n");
}

}  // namespace
}  // namespace vorn_e2e
