#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <string>

#include "helpers/processes.h"
#include "helpers/signal_masks.h"
#include "line_check.h"
#include "shell_session.h"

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

// A program that signals or stops its whole group, as an editor's suspend or a script's
// `kill 0` does: the line's programs have a group of their own, so the shell goes on. A stopped
// group goes on at once.
struct t_group_signal_case {
  const char *signal;
  std::string printed;  // the shell's answer, as for the key that sends the signal
  int status;
};

void PrintTo(const t_group_signal_case &c, std::ostream *os) {
  *os << c.signal;
}

class ProgramsGroup : public testing::TestWithParam<t_group_signal_case> {};

TEST_P(ProgramsGroup, SignalledWholeLeavesTheShell) {
  const t_group_signal_case &c = GetParam();
  const std::string kill = "sh -c 'kill -" + std::string(c.signal) + " 0'";
  // The program before it is in the group by the time it runs, and ends with it.
  const bool stops = c.status == 0;
  for (const std::string &line : {kill, stops ? kill : "sleep 100 | " + kill}) {
    SCOPED_TRACE(line);
    t_shell_session shell;
    EXPECT_EQ(shell.type_line(line), c.printed);
    EXPECT_EQ(shell.type_line("echo $?"), std::to_string(c.status) + "\n");
    EXPECT_EQ(shell.type_line("echo alive"), "alive\n");
    EXPECT_EQ(shell.error_output(), "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Signals, ProgramsGroup,
    testing::Values(t_group_signal_case{"STOP", "", 0}, t_group_signal_case{"TSTP", "", 0},
                    t_group_signal_case{"HUP", "", 130}, t_group_signal_case{"USR1", "", 130},
                    t_group_signal_case{"ALRM", "", 130}, t_group_signal_case{"INT", "\n", 130}),
    [](const testing::TestParamInfo<t_group_signal_case> &info) {
      return std::string(info.param.signal);
    });

// The terminal closed while a line runs a shell beside a program: the program ends with the
// session, whether it shares the terminal's foreground group with the inner shell or the inner
// shell took a group of its own, and also where the shell running the line leads no session
// (started by a parent at the terminal), so that nobody tells it of the hangup.
struct t_hangup_case {
  const char *name;
  std::string line;
  bool under_a_parent;
};

void PrintTo(const t_hangup_case &c, std::ostream *os) {
  *os << c.name;
}

class HangUp : public testing::TestWithParam<t_hangup_case> {};

TEST_P(HangUp, LeavesNothingRunning) {
  t_shell_session shell;
  if (GetParam().under_a_parent) {
    shell.type("sh -c '" + kShell + "; echo after'\n");
    shell.wait_for("after'\r\n");
    shell.wait_for(shell.prompt());
    shell.wait_for_line_editor();
  }
  std::string line = GetParam().line;
  const bool inner_shell = line.find("{shell}") != std::string::npos;
  if (inner_shell) line.replace(line.find("{shell}"), 7, kShell);
  line.replace(line.find("{program}"), 9, "sh -c 'echo $$ > pid; exec sleep 1000'");
  shell.type(line + "\n");
  shell.wait_for(line + "\r\n");
  std::optional<std::string> pid;
  while (!(pid = file_text(shell.directory() / "pid")) || pid->empty() || pid->back() != '\n')
    shell.holds_terminal();
  // The inner shell's editor has the terminal: its prompt went into the pipe.
  if (inner_shell) shell.wait_for_line_editor();
  const pid_t program = std::stoi(*pid);
  shell.hang_up();
  const int status = shell.wait_end();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) << status;
  // Gone, or a zombie nobody has reaped yet: either way it was ended.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (process_state(std::to_string(program)) != 'X' &&
         process_state(std::to_string(program)) != 'Z' &&
         std::chrono::steady_clock::now() < deadline)
    poll(nullptr, 0, 10);
  EXPECT_TRUE(process_state(std::to_string(program)) == 'X' ||
              process_state(std::to_string(program)) == 'Z')
      << process_state(std::to_string(program));
  kill(program, SIGKILL);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, HangUp,
    testing::Values(t_hangup_case{"ShellFirst", "{shell} | {program}", false},
                    t_hangup_case{"ProgramFirst", "{program} | {shell} < /dev/tty", false},
                    t_hangup_case{"ProgramFirstUnderAParent", "{program} | {shell} < /dev/tty",
                                  true},
                    // A program that left the line's group for a session of its own.
                    t_hangup_case{"SessionOfItsOwnUnderAParent",
                                  "sleep 1000 | setsid {program} | sleep 1000", true}),
    [](const testing::TestParamInfo<t_hangup_case> &info) { return info.param.name; });

// Waits until the shell's standard error holds text, reading the terminal meanwhile.
void wait_for_error(t_shell_session &shell, const std::string &text) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (shell.error_output().find(text) == std::string::npos) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline)
        << "no \"" << text << "\" in " << shell.error_output();
    shell.holds_terminal();
    poll(nullptr, 0, 10);
  }
}

// Started in the background of a shell with job control, vorn waits, stopped, until it is
// brought to the foreground, and then reads its lines in the modes of a line typed there: what
// is typed is shown, and a program gets it line by line. The parent's prompts and job messages
// go to standard error.
TEST(BackgroundStart, WaitsForTheForeground) {
  t_shell_session shell;
  shell.type("sh -c 'PS1=\"B> \" exec bash --norc -i'\n");
  wait_for_error(shell, "B> ");
  shell.type(kShell + " &\n");
  wait_for_error(shell, "[1] ");
  const std::string err = shell.error_output();
  const pid_t background = std::stoi(err.substr(err.find("[1] ") + 4));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (process_state(std::to_string(background)) != 'T') {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline)
        << process_state(std::to_string(background));
    shell.holds_terminal();
    poll(nullptr, 0, 10);
  }
  shell.type("fg\n");
  shell.wait_for(shell.prompt());
  shell.wait_for_line_editor();
  shell.type("sh -c 'echo started; exec cat'\n");
  shell.wait_for("started\r\n");
  shell.type("typed\n");
  EXPECT_EQ(shell.wait_for("typed\r\ntyped\r\n"), "typed\r\ntyped\r\n");
  shell.press_ctrl_d();
  shell.wait_for(shell.prompt());
  shell.wait_for_line_editor();
  shell.type("exit\n");
  shell.wait_for("exit\r\n");
  shell.type("exit\n");
  shell.wait_for_prompt();
  EXPECT_EQ(shell.type_line("echo back"), "back\n");
}

}  // namespace
}  // namespace vorn_e2e
