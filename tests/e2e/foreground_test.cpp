#include <gtest/gtest.h>

#include <string>

#include "shell_session.h"

namespace vorn_e2e {
namespace {

// A program that leaves the terminal's foreground to another process group puts the shell in
// the background, where reading the terminal fails: the shell takes the terminal back before it
// reads the next line, every time.
TEST(Foreground, TheShellTakesTheTerminalBackFromAProgram) {
  t_shell_session shell;
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(shell.type_line(VORN_TAKE_FOREGROUND), "");
    EXPECT_EQ(shell.type_line("echo $?"), "0\n");
  }
  EXPECT_EQ(shell.type_line("echo alive"), "alive\n");
  EXPECT_EQ(shell.error_output(), "");
}

// The next line may come at once from a paste: the terminal is taken back before it too.
TEST(Foreground, APastedLineAfterTheProgramRuns) {
  t_shell_session shell;
  shell.type("\x1b[200~" + std::string(VORN_TAKE_FOREGROUND) + "\recho alive\r\x1b[201~");
  EXPECT_EQ(shell.wait_for_prompt(), std::string(VORN_TAKE_FOREGROUND) + "\r\n" + shell.prompt());
  EXPECT_EQ(shell.wait_for_prompt(), "echo alive\r\nalive\r\n" + shell.prompt());
  EXPECT_EQ(shell.error_output(), "");
}

}  // namespace
}  // namespace vorn_e2e
