#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>

#include <string>
#include <tuple>

#include "helpers/processes.h"
#include "line_check.h"
#include "shell_session.h"

namespace vorn_e2e {
namespace {

// A program that says when it runs, so that a key pressed after that reaches it.
const char kLongChild[] = "sh -c 'echo started; exec sleep 100'";

void start_long_child(t_shell_session &shell, const std::string &line = kLongChild) {
  shell.type(line + "\n");
  shell.wait_for("started\r\n");
}

// Pressed again and again, each key ends the program it meets.
TEST(ChildSignals, CtrlCEndsTheProgramWithANewline) {
  t_shell_session shell;
  for (int round = 0; round < 3; ++round) {
    start_long_child(shell);
    shell.press_ctrl_c();
    EXPECT_EQ(shell.wait_for_prompt_beside_echo("^C"), "\r\n" + shell.prompt());
    EXPECT_EQ(shell.type_line("echo $?"), "130\n");
  }
  EXPECT_EQ(shell.error_output(), "");
}

TEST(ChildSignals, CtrlBackslashEndsTheProgramWithQuit) {
  t_shell_session shell;
  for (int round = 0; round < 2; ++round) {
    start_long_child(shell);
    shell.press_ctrl_backslash();
    EXPECT_EQ(shell.wait_for_prompt_beside_echo("^\\"), "Quit (core dumped)\r\n" + shell.prompt());
    EXPECT_EQ(shell.type_line("echo $?"), "130\n");
  }
}

// Every program of the pipeline ends: the ones before the last take the terminal's signal.
TEST(ChildSignals, CtrlCEndsAWholePipeline) {
  t_shell_session shell;
  start_long_child(shell, std::string("sleep 100 | sleep 100 | ") + kLongChild);
  shell.press_ctrl_c();
  EXPECT_EQ(shell.wait_for_prompt_beside_echo("^C"), "\r\n" + shell.prompt());
  EXPECT_EQ(shell.type_line("echo $?"), "130\n");
}

// A line whose last command a failed redirection dropped waits for the programs before it:
// the key ends them with its answer, and the status is the redirection's.
TEST(ChildSignals, TheKeyIsAnsweredWhenTheLastCommandWasDropped) {
  for (const auto &[key, echo, answer] :
       {std::tuple<std::string, std::string, std::string>{"\x03", "^C", "\r\n"},
        {"\x1c", "^\\", "Quit (core dumped)\r\n"}}) {
    t_shell_session shell;
    const std::string line = "sh -c 'echo $$ > pid; exec sleep 100' | cat < missing";
    shell.type(line + "\n");
    shell.wait_for(line + "\r\n");
    while (file_text(shell.directory() / "pid").value_or("").find('\n') == std::string::npos)
      shell.holds_terminal();
    shell.wait_for_system_call({SYS_wait4, SYS_rt_sigsuspend});
    shell.type(key);
    EXPECT_EQ(shell.wait_for_prompt_beside_echo(echo), answer + shell.prompt());
    EXPECT_EQ(shell.type_line("echo $?"), "1\n");
    EXPECT_EQ(shell.error_output(), "vorn: missing: No such file or directory\n");
  }
}

// A program killed by a signal from elsewhere: its status, and for SIGINT and SIGQUIT the
// shell's answer to the keys that send them.
struct t_kill_case {
  int signal;
  int status;
  std::string printed;
};

void PrintTo(const t_kill_case &c, std::ostream *os) {
  *os << "signal " << c.signal;
}

class ChildKilled : public testing::TestWithParam<t_kill_case> {};

TEST_P(ChildKilled, RecordsTheSignalsStatus) {
  t_shell_session shell;
  start_long_child(shell, "sh -c 'echo $$ > pid; echo started; exec sleep 100'");
  const std::optional<std::string> pid = file_text(shell.directory() / "pid");
  ASSERT_TRUE(pid);
  ASSERT_EQ(kill(std::stoi(*pid), GetParam().signal), 0);
  EXPECT_EQ(shell.wait_for_prompt(), GetParam().printed + shell.prompt());
  EXPECT_EQ(shell.type_line("echo $?"), std::to_string(GetParam().status) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Signals, ChildKilled,
                         testing::Values(t_kill_case{SIGKILL, 131, ""},
                                         t_kill_case{SIGTERM, 130, ""},
                                         t_kill_case{SIGINT, 130, "\r\n"},
                                         t_kill_case{SIGQUIT, 130, "Quit (core dumped)\r\n"}));

// A key that cuts short a built-in's write to the terminal, which waits for the terminal to take
// it, is seen to there: the line's program ends while the output still waits to be read, the
// answer follows the key's echo, and the line records 130.
TEST(ChildSignals, AKeyCuttingABuiltInsWriteShortReachesTheLineAtOnce) {
  for (const auto &[key, answer] : {std::tuple<std::string, std::string>{"\x03", "^C\r\n"},
                                    {"\x1c", "^\\Quit (core dumped)\r\n"}}) {
    t_shell_options options;
    options.environment.push_back("BIG=" + std::string(100000, 'v'));
    t_shell_session shell(options);
    const std::string line = "sh -c 'echo $$ > pid; exec sleep 100' | echo $BIG";
    shell.type(line + "\n");
    shell.wait_for(line + "\r\n");
    std::optional<std::string> pid;
    shell.wait_without_reading(
        [&] { return (pid = file_text(shell.directory() / "pid")) && pid->ends_with('\n'); },
        "the program to start");
    pid->pop_back();
    const std::string shell_pid = std::to_string(shell.pid());
    shell.wait_without_reading(
        [&] {
          const long call = system_call(shell_pid);
          return call == SYS_write || call == SYS_writev;
        },
        "the shell's write to a full terminal");
    shell.type(key);
    shell.wait_without_reading([&] { return process_state(*pid) == 'Z'; },
                               "the program to end before the output is read");
    shell.wait_for_prompt();
    EXPECT_NE(shell.output().find(answer), std::string::npos);
    EXPECT_EQ(shell.type_line("echo $?"), "130\n");
  }
}

}  // namespace
}  // namespace vorn_e2e
