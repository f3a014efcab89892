#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <tuple>

#include "helpers/processes.h"
#include "line_check.h"
#include "shell_session.h"

namespace vorn_e2e {
namespace {

// Waits, with the sessions' bound, until holds() does, reading the terminal meanwhile so that
// the shell never blocks on it.
template <typename t_condition>
void wait_until(t_shell_session &shell, const std::string &what, t_condition holds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!holds()) {
    if (std::chrono::steady_clock::now() >= deadline)
      FAIL() << "waited in vain for " << what << "; the terminal showed: " << shell.output();
    shell.output();
    poll(nullptr, 0, 10);
  }
}

// Waits for the program that wrote its process id into the file pid to stop itself.
void wait_for_stopped_program(t_shell_session &shell) {
  const std::filesystem::path pid_file = shell.directory() / "pid";
  std::string pid;
  wait_until(shell, "the program's process id", [&] {
    const std::optional<std::string> text = file_text(pid_file);
    if (!text || text->empty() || text->back() != '\n') return false;
    pid = text->substr(0, text->size() - 1);
    return true;
  });
  wait_until(shell, "the program to stop", [&] { return process_state(pid) == 'T'; });
}

// A program that stops itself, once it has said who it is.
const std::string kStopper = "sh -c 'echo $$ > pid; kill -STOP $$'";

// At a terminal nothing could take a stopped program up again: one stopped by any stop signal
// goes on at once, wherever it stands in the line.
struct t_stop_case {
  const char *name;
  const char *signal;
};

void PrintTo(const t_stop_case &c, std::ostream *os) {
  *os << c.name;
}

class StoppedProgram : public testing::TestWithParam<std::tuple<t_stop_case, std::string>> {};

TEST_P(StoppedProgram, GoesOnAtOnce) {
  const auto &[stop, place] = GetParam();
  t_shell_session shell;
  std::string line = place;
  line.replace(line.find("{}"), 2,
               std::string("sh -c 'kill -") + stop.signal + " $$; echo went on'");
  EXPECT_EQ(shell.type_line(line), "went on\n");
  EXPECT_EQ(shell.type_line("echo $?"), "0\n");
  EXPECT_EQ(shell.error_output(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Lines, StoppedProgram,
    testing::Combine(testing::Values(t_stop_case{"Stop", "STOP"}, t_stop_case{"Tstp", "TSTP"},
                                     t_stop_case{"Ttin", "TTIN"}, t_stop_case{"Ttou", "TTOU"}),
                     testing::Values("{}", "{} | cat", "echo a | {} | cat")),
    [](const testing::TestParamInfo<StoppedProgram::ParamType> &info) {
      const std::string &place = std::get<1>(info.param);
      const char *where = place == "{}" ? "Alone" : place.starts_with("{}") ? "First" : "Middle";
      return std::string(std::get<0>(info.param).name) + where;
    });

// Also while the shell waits for another program of the line, and for a program that left the
// line's group for one of its own.
TEST(StoppedProgram, GoesOnWhileAnotherIsWaitedFor) {
  t_shell_session shell;
  shell.type("cat | sh -c 'kill -STOP $$; echo went on'\n");
  shell.wait_for("went on\r\n");
  shell.press_ctrl_d();
  shell.wait_for_prompt();
  EXPECT_EQ(shell.type_line("echo $?"), "0\n");
  EXPECT_EQ(shell.type_line("true | setsid sh -c 'kill -STOP $$; echo went on'"), "went on\n");
  EXPECT_EQ(shell.error_output(), "");
}

// One that stops itself on the way to its end, after the key reached it, goes on too: the shell
// does not wait for it for good. It ended by itself, so the shell adds nothing to the key's echo.
TEST(StoppedProgramAfterTheKey, IsContinuedToItsEnd) {
  t_shell_session shell;
  const std::string line =
      "sh -c 'trap \"kill -STOP $$; exit 7\" INT; echo started; while :; do sleep 1; done'";
  shell.type(line + "\n");
  shell.wait_for("started\r\n");
  shell.press_ctrl_c();
  EXPECT_EQ(shell.wait_for_prompt_beside_echo("^C"), shell.prompt());
  EXPECT_EQ(shell.type_line("echo $?"), "7\n");
}

// A built-in writing into a FIFO whose reader opened it but never reads.
struct t_fifo_write_case {
  const char *name;
  std::string line;
  bool filled_before;   // the FIFO already holds all it can: not one byte goes in
  bool stopped_before;  // a program of the line before it has stopped itself
  std::map<std::string, std::optional<std::string>> files;
};

void PrintTo(const t_fifo_write_case &c, std::ostream *os) {
  *os << c.name;
}

class FifoWrite : public testing::TestWithParam<t_fifo_write_case> {};

// Like a running program's: a newline, one prompt, the line dropped with status 130.
TEST_P(FifoWrite, GivesWayToCtrlC) {
  const t_fifo_write_case &c = GetParam();
  t_shell_options options;
  options.environment = environment_with({"B=" + std::string(100000, 'b')});
  t_shell_session shell(options);
  const t_full_fifo fifo(shell.directory() / "ff", c.filled_before);
  shell.type(c.line + "\n");
  shell.wait_for(c.line + "\r\n");
  if (c.stopped_before) wait_for_stopped_program(shell);
  shell.wait_for_system_call(SYS_write);
  shell.press_ctrl_c();
  EXPECT_EQ(shell.wait_for_prompt_beside_echo("^C"), "\r\n" + shell.prompt());
  // The next line runs at once and alone: no second prompt came before it.
  shell.type("echo $?\n");
  EXPECT_EQ(shell.wait_for("echo $?\r\n"), "echo $?\r\n");
  EXPECT_EQ(shell.wait_for_prompt(), "130\r\n" + shell.prompt());
  EXPECT_EQ(shell.type_line("echo alive"), "alive\n");
  for (const auto &[name, content] : c.files)
    EXPECT_EQ(file_text(shell.directory() / name), content) << name;
  EXPECT_EQ(shell.error_output(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Lines, FifoWrite,
    testing::Values(
        // More than the FIFO holds: the write stops part of the way.
        t_fifo_write_case{"PartWritten", "echo \"$B\" > ff", false, false, {}},
        t_fifo_write_case{"NothingWritten", "echo small > ff", true, false, {}},
        // The commands after it never start.
        t_fifo_write_case{"BeforeAProgram",
                          "echo \"$B\" > ff | touch after",
                          false,
                          false,
                          {{"after", std::nullopt}}},
        // The programs before it end with the key and are waited for.
        t_fifo_write_case{"AfterAProgram", "sleep 100 | pwd > ff", true, false, {}},
        t_fifo_write_case{"AfterAStoppedProgram", kStopper + " | pwd > ff", true, true, {}}),
    [](const testing::TestParamInfo<t_fifo_write_case> &info) { return info.param.name; });

}  // namespace
}  // namespace vorn_e2e
