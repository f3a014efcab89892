#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shell_session.h"

namespace vorn_e2e {
namespace {

const std::string kQuoteMessage = "vorn: Quote is not closed\n";
const std::string kUpArrow = "\x1b[A";

TEST(PromptSession, IsTheDirectoryFollowedByDollarSpace) {
  t_shell_session shell;
  EXPECT_EQ(shell.output(), shell.directory().string() + "$ ");
}

TEST(PromptSession, FollowsTheDirectoryTheShellStartsIn) {
  t_temp_dir place;
  std::filesystem::create_directory(place.path() / "with space");
  t_shell_session shell({.directory = place.path() / "with space"});
  EXPECT_EQ(shell.output(), place.path().string() + "/with space$ ");
}

struct t_end_case {
  const char *name;
  std::vector<std::string> lines_before;
  int status;
};

void PrintTo(const t_end_case &c, std::ostream *out) {
  *out << c.name;
}

class CtrlDSession : public testing::TestWithParam<t_end_case> {};

TEST_P(CtrlDSession, PrintsExitAndEndsWithTheLastStatus) {
  t_shell_session shell;
  for (const std::string &line : GetParam().lines_before) shell.type_line(line);
  shell.press_ctrl_d();
  EXPECT_EQ(shell.wait_exit(), GetParam().status);
  EXPECT_EQ(shell.wait_for("exit"), "exit");
  EXPECT_EQ(shell.output().substr(shell.output().size() - 6), "exit\r\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, CtrlDSession,
                         testing::Values(t_end_case{"FreshShell", {}, 0},
                                         t_end_case{"AfterAnEmptyLine", {""}, 2},
                                         t_end_case{"AfterALineOfSpaces", {"   "}, 2}),
                         [](const testing::TestParamInfo<t_end_case> &info) {
                           return info.param.name;
                         });

// Ctrl-C at the prompt throws away the half-typed line; a status of 2 from an empty line
// shows that it records nothing either.
TEST(CtrlCSession, AtThePromptGivesANewLineAndAFreshPrompt) {
  t_shell_session shell;
  shell.type_line("");
  shell.type("echo 'half");
  shell.wait_for("half");
  shell.press_ctrl_c();
  std::string seen = shell.wait_for_prompt();
  EXPECT_EQ(seen.find('\n'), seen.size() - shell.prompt().size() - 1) << seen;

  // Ctrl-D ends the shell only on an empty line.
  shell.press_ctrl_d();
  EXPECT_EQ(shell.wait_exit(), 2);
  EXPECT_EQ(shell.error_output(), "");
}

TEST(CtrlCSession, EnterAfterwardsRunsNothing) {
  t_shell_session shell;
  shell.type("echo 'half");
  shell.wait_for("half");
  shell.press_ctrl_c();
  shell.wait_for_prompt();
  EXPECT_EQ(shell.type_line(""), "");
  EXPECT_EQ(shell.error_output(), "");
}

// Ctrl-\ blanks the text out where it stood; the line editor then takes the keyboard again.
void press_ctrl_backslash_over(t_shell_session &shell, const std::string &typed) {
  shell.press_ctrl_backslash();
  shell.wait_for(std::string(typed.size(), ' '));
  shell.wait_for_line_editor();
}

TEST(CtrlBackslashSession, AtThePromptDiscardsTheTextOnTheSameLine) {
  t_shell_session shell;
  shell.type_line("");
  shell.type("echo 'abc");
  shell.wait_for("abc");
  press_ctrl_backslash_over(shell, "echo 'abc");
  shell.press_ctrl_d();
  EXPECT_EQ(shell.wait_exit(), 2);
  std::string after_text = shell.output().substr(shell.output().rfind("abc"));
  EXPECT_EQ(after_text.find('\n'), after_text.size() - 1) << after_text;
  EXPECT_EQ(shell.error_output(), "");
}

// Each press must leave the shell reading a fresh, empty line, however many came before.
TEST(CtrlKeysSession, RepeatedPressesKeepTheShellReading) {
  t_shell_session shell;
  for (int round = 0; round < 3; ++round) {
    shell.type("echo 'x");
    shell.wait_for("'x");
    press_ctrl_backslash_over(shell, "echo 'x");
    shell.type("echo 'y");
    shell.wait_for("'y");
    shell.press_ctrl_c();
    shell.wait_for("\n");
    shell.wait_for_prompt();
  }
  shell.type_line("echo 'still reading");
  EXPECT_EQ(shell.error_output(), kQuoteMessage);
  shell.press_ctrl_d();
  EXPECT_EQ(shell.wait_exit(), 2);
}

TEST(LostDirectorySession, EndsWithoutExitAndKeepsTheLastStatus) {
  t_temp_dir place;
  std::filesystem::create_directory(place.path() / "gone");
  t_shell_session shell({.directory = place.path() / "gone"});
  std::filesystem::remove(place.path() / "gone");
  shell.type("\n");
  EXPECT_EQ(shell.wait_exit(), 2);
  EXPECT_EQ(shell.error_output(), "Error getcwd\n");
  EXPECT_EQ(shell.output().find("exit"), std::string::npos) << shell.output();
}

// The history holds "echo 'one" and "   ", not the empty line typed last: one Up arrow gives
// the spaces (refused silently), two give the line with the open quote (its message again).
struct t_history_case {
  const char *name;
  int ups;
  std::string error_after;
};

void PrintTo(const t_history_case &c, std::ostream *out) {
  *out << c.name;
}

class HistorySession : public testing::TestWithParam<t_history_case> {};

TEST_P(HistorySession, RecordsALineOfSpacesButNotAnEmptyLine) {
  t_shell_session shell;
  shell.type_line("echo 'one");
  shell.type_line("   ");
  shell.type_line("");
  for (int up = 0; up < GetParam().ups; ++up) shell.type(kUpArrow);
  shell.type_line("");
  EXPECT_EQ(shell.error_output(), GetParam().error_after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HistorySession,
    testing::Values(t_history_case{"OneUpGivesTheSpaces", 1, kQuoteMessage},
                    t_history_case{"TwoUpsGiveTheLineBefore", 2, kQuoteMessage + kQuoteMessage}),
    [](const testing::TestParamInfo<t_history_case> &info) { return info.param.name; });

}  // namespace
}  // namespace vorn_e2e
