#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>

#include "line_check.h"
#include "shell_session.h"

namespace vorn_e2e {
namespace {

// A program that says who it is, then outlives any wait of the test.
const std::string kLine = "sh -c 'echo $$ > pid; exec sleep 100'";

void spin_for(std::chrono::microseconds pause) {
  const auto until = std::chrono::steady_clock::now() + pause;
  while (std::chrono::steady_clock::now() < until) {
  }
}

// Whatever the moment of the key, 0 to 500 µs after Enter: either the line never reached the
// shell (the terminal threw it away with the key, and the status is the one before) or the line
// is dropped, and when the next prompt shows, the program, if it started, is gone. A key the
// shell missed leaves the program running and the test waiting in vain.
class KeyAfterEnter : public testing::TestWithParam<std::string /* key */> {};

TEST_P(KeyAfterEnter, AlwaysActsOnTheLine) {
  t_shell_session shell;
  const std::filesystem::path pid_file = shell.directory() / "pid";
  for (int round = 0; round < 50; ++round) {
    EXPECT_EQ(shell.type_line("false"), "");
    std::filesystem::remove(pid_file);
    shell.type(kLine + "\n");
    spin_for(std::chrono::microseconds(10 * round));
    shell.type(GetParam());
    // The quotes keep the echoed line from holding what the command prints. A program still
    // running would take the line instead. Ctrl-U first: a key the editor read just before the
    // signal may land in the fresh line.
    shell.type(
        "\x15"
        "echo sta''tus $?\n");
    shell.wait_for("status ");
    const std::string status = shell.wait_for("\r\n");
    const std::optional<std::string> pid = file_text(pid_file);
    if (pid && !pid->empty()) {
      EXPECT_TRUE(kill(std::stoi(*pid), 0) == -1 && errno == ESRCH) << "round " << round;
    }
    if (pid) {
      EXPECT_EQ(status, "130\r\n") << "round " << round;
    } else {
      EXPECT_TRUE(status == "130\r\n" || status == "1\r\n") << status << " round " << round;
    }
    shell.wait_for_prompt();
  }
  // Ctrl-U on an empty line rings the bell, on standard error; nothing else comes there.
  std::string errors = shell.error_output();
  std::erase(errors, '\a');
  EXPECT_EQ(errors, "");
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyAfterEnter, testing::Values("\x03", "\x1c"),
                         [](const testing::TestParamInfo<std::string> &info) {
                           return info.param == "\x03" ? "CtrlC" : "CtrlBackslash";
                         });

}  // namespace
}  // namespace vorn_e2e
