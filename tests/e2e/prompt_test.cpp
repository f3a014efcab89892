#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shell_session.h"

namespace vorn_e2e {
namespace {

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

// A directory moved by a program of the line shows in the next prompt under its new name, also
// when a built-in of the same line read it before or while the program ran.
TEST(PromptSession, ShowsTheDirectoryMovedByTheLinesProgram) {
  for (const char *line :
       {"pwd > /dev/null | mv ../before ../after", "mv ../before ../after | pwd > /dev/null",
        "cd . | mv ../before ../after"}) {
    SCOPED_TRACE(line);
    t_temp_dir place;
    std::filesystem::create_directory(place.path() / "before");
    t_shell_session shell({.directory = place.path() / "before"});
    shell.follow_directory(place.path() / "after");
    EXPECT_EQ(shell.type_line(line), "");
    EXPECT_EQ(shell.type_line("pwd"), (place.path() / "after").string() + "\n");
    EXPECT_EQ(shell.error_output(), "");
  }
}

// The changes made to a line are kept with it: a new line's go when it is accepted, a recalled
// line's stay with its history entry, which the next recall shows as it was.
TEST(HistorySession, EditedLinesKeepTheHistoryAsItWas) {
  t_shell_session shell;
  EXPECT_EQ(shell.type_line("echo one"), "one\n");
  // Backspace, and Ctrl-_ takes back what was typed after it.
  EXPECT_EQ(shell.type_line("echo twx\x7fo z\x1f"), "tw\n");
  EXPECT_EQ(shell.type_line(kUpArrow + kUpArrow + " more"), "one more\n");
  EXPECT_EQ(shell.type_line(kUpArrow + kUpArrow + kUpArrow), "one\n");
  EXPECT_EQ(shell.type_line(kUpArrow + kUpArrow + kUpArrow), "tw\n");
  EXPECT_EQ(shell.error_output(), "");
}

struct t_end_case {
  const char *name;
  std::vector<std::string> lines_before;
  int status;
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// t_end_case; failure messages then show the case's name.
void PrintTo(const t_end_case &c, std::ostream *out) {
  *out << c.name;
}

class CtrlDSession : public testing::TestWithParam<t_end_case> {};

TEST_P(CtrlDSession, PrintsExitAndEndsWithTheLastStatus) {
  t_shell_session shell;
  for (const std::string &line : GetParam().lines_before) shell.type_line(line);
  shell.press_ctrl_d();
  EXPECT_EQ(shell.wait_exit(), GetParam().status);
  EXPECT_EQ(shell.wait_for("exit\r\n"), "exit\r\n");
  // "exit\r\n" is six characters long, so its last occurrence plus 6 equals the output size only
  // when the output ends there.
  EXPECT_EQ(shell.output().size(), shell.output().rfind("exit\r\n") + 6) << "nothing after exit";
}

// The last case shows that a built-in keeps the earlier status: "false" sets 1 and "echo x" does
// not reset it to 0.
INSTANTIATE_TEST_SUITE_P(Cases, CtrlDSession,
                         testing::Values(t_end_case{"FreshShell", {}, 0},
                                         t_end_case{"AfterAnEmptyLine", {""}, 2},
                                         t_end_case{"AfterALineOfSpaces", {"   "}, 2},
                                         t_end_case{"AfterAFailedProgram", {"false"}, 1},
                                         t_end_case{"AfterABuiltIn", {"false", "echo x"}, 1}),
                         [](const testing::TestParamInfo<t_end_case> &info) {
                           return info.param.name;
                         });

// Ctrl-C at the prompt throws away the half-typed line and records nothing.
TEST(CtrlCSession, AtThePromptGivesANewLineAndAFreshPrompt) {
  t_shell_session shell;
  shell.type_line("false");
  shell.type("touch made");
  // The echo proves that the text is on the edited line before the key arrives.
  shell.wait_for("made");
  shell.press_ctrl_c();
  std::string seen = shell.wait_for_prompt();
  // The first newline must stand directly before the new prompt, so exactly one line break is
  // printed. With "^C\r\n" and a 10-character prompt, the size is 14 and the newline is at 14 - 10
  // - 1 = 3.
  EXPECT_EQ(seen.find('\n'), seen.size() - shell.prompt().size() - 1) << seen;

  // Ctrl-D ends the shell only on an empty line.
  shell.press_ctrl_d();
  EXPECT_EQ(shell.wait_exit(), 1);
  EXPECT_FALSE(std::filesystem::exists(shell.directory() / "made"));
  EXPECT_EQ(shell.error_output(), "");
}

TEST(CtrlCSession, EnterAfterwardsRunsNothing) {
  t_shell_session shell;
  shell.type("touch made");
  shell.wait_for("made");
  shell.press_ctrl_c();
  shell.wait_for_prompt();
  // Had the discarded text survived in the editor, this Enter would run it and create the file.
  EXPECT_EQ(shell.type_line(""), "");
  EXPECT_FALSE(std::filesystem::exists(shell.directory() / "made"));
  EXPECT_EQ(shell.error_output(), "");
}

// Ctrl-\ blanks the text out where it stood; the line editor then takes the keyboard again.
void press_ctrl_backslash_over(t_shell_session &shell, const std::string &typed) {
  shell.press_ctrl_backslash();
  // One blank is expected for each typed character: "touch made" needs ten.
  shell.wait_for(std::string(typed.size(), ' '));
  shell.wait_for_line_editor();
}

TEST(CtrlBackslashSession, AtThePromptDiscardsTheTextOnTheSameLine) {
  t_shell_session shell;
  shell.type_line("false");
  shell.type("touch made");
  shell.wait_for("made");
  press_ctrl_backslash_over(shell, "touch made");
  shell.press_ctrl_d();
  EXPECT_EQ(shell.wait_exit(), 1);
  // Counting from the last echo of the discarded text, the only newline allowed is the one that
  // ends the output, so the key itself started no new line.
  std::string after_text = shell.output().substr(shell.output().rfind("made"));
  EXPECT_EQ(after_text.find('\n'), after_text.size() - 1) << after_text;
  EXPECT_FALSE(std::filesystem::exists(shell.directory() / "made"));
  EXPECT_EQ(shell.error_output(), "");
}

// A here-document is not the prompt's line: Ctrl-\ takes nothing from it and reading goes on.
TEST(CtrlBackslashSession, DuringAHereDocumentTheReadingGoesOn) {
  t_shell_session shell;
  shell.type("cat << EOF\n");
  shell.wait_for("> ");
  shell.type("one\n");
  shell.wait_for("> ");
  shell.press_ctrl_backslash();
  shell.wait_for("^\\");
  shell.type("two\n");
  // The echoed key was consumed by the wait before, so only the new line and the next document
  // prompt remain.
  EXPECT_EQ(shell.wait_for("> "), "two\r\n> ");
  shell.type("EOF\n");
  EXPECT_EQ(shell.wait_for_prompt(), "EOF\r\none\r\ntwo\r\n" + shell.prompt());
  EXPECT_EQ(shell.error_output(), "");
}

// Each press must leave the shell reading a fresh, empty line, however many came before.
TEST(CtrlKeysSession, RepeatedPressesKeepTheShellReading) {
  t_shell_session shell;
  // Neither the discarded lines nor the later echo may change this status, which the final check
  // expects back as 1.
  shell.type_line("false");
  for (int round = 0; round < 3; ++round) {
    shell.type("echo x");
    shell.wait_for("echo x");
    press_ctrl_backslash_over(shell, "echo x");
    shell.type("echo y");
    shell.wait_for("echo y");
    shell.press_ctrl_c();
    shell.wait_for("\n");
    shell.wait_for_prompt();
  }
  EXPECT_EQ(shell.type_line("echo still reading"), "still reading\n");
  EXPECT_EQ(shell.error_output(), "");
  shell.press_ctrl_d();
  EXPECT_EQ(shell.wait_exit(), 1);
}

// A program that outlives the key still has the terminal: every press reaches it, the shell
// adds nothing, and no prompt shows until it ends.
struct t_surviving_child_case {
  const char *name;
  const char *trapped_signal;
  std::string key;
  std::string echo;  // the terminal's echo of the key
};

void PrintTo(const t_surviving_child_case &c, std::ostream *out) {
  *out << c.name;
}

class SurvivingChildSession : public testing::TestWithParam<t_surviving_child_case> {};

TEST_P(SurvivingChildSession, EveryPressReachesTheProgram) {
  const t_surviving_child_case &c = GetParam();
  t_shell_session shell;
  // A read that the signal interrupts is read again.
  shell.type(std::string("sh -c 'trap \"echo caught\" ") + c.trapped_signal +
             "; echo started; while [ -z \"$x\" ]; do read x; done; echo got $x'\n");
  shell.wait_for("started\r\n");
  std::string seen;
  for (int press = 0; press < 3; ++press) {
    shell.type(c.key);
    seen += shell.wait_for_beside_echo(c.echo, "caught\r\n");
  }
  shell.type("go\n");
  seen += shell.wait_for_prompt();
  EXPECT_EQ(seen, "caught\r\ncaught\r\ncaught\r\ngo\r\ngot go\r\n" + shell.prompt());
  EXPECT_EQ(shell.type_line("echo $?"), "0\n");
  EXPECT_EQ(shell.error_output(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Keys, SurvivingChildSession,
    testing::Values(t_surviving_child_case{"CtrlC", "INT", "\x03", "^C"},
                    t_surviving_child_case{"CtrlBackslash", "QUIT", "\x1c", "^\\"}),
    [](const testing::TestParamInfo<t_surviving_child_case> &info) { return info.param.name; });

TEST(LostDirectorySession, GoesOnAndKeepsTheLastStatus) {
  t_temp_dir place;
  std::filesystem::create_directory(place.path() / "gone");
  t_shell_session shell({.directory = place.path() / "gone"});
  std::filesystem::remove(place.path() / "gone");
  EXPECT_EQ(shell.type_line("false"), "");
  EXPECT_EQ(shell.error_output(), "Error getcwd\n");
  shell.press_ctrl_d();
  EXPECT_EQ(shell.wait_exit(), 1);
  EXPECT_EQ(shell.wait_for("exit\r\n"), "exit\r\n");
}

// The history holds "echo one" and "   ", not the empty line typed last: one Up arrow gives
// the spaces, which print nothing; two give the line before.
struct t_history_case {
  const char *name;
  int ups;
  std::string out;
};

void PrintTo(const t_history_case &c, std::ostream *out) {
  *out << c.name;
}

class HistorySession : public testing::TestWithParam<t_history_case> {};

TEST_P(HistorySession, RecordsALineOfSpacesButNotAnEmptyLine) {
  t_shell_session shell;
  shell.type_line("echo one");
  shell.type_line("   ");
  shell.type_line("");
  // Recalled text is only placed on the line; the Enter that follows runs it.
  for (int up = 0; up < GetParam().ups; ++up) shell.type(kUpArrow);
  EXPECT_EQ(shell.type_line(""), GetParam().out);
  EXPECT_EQ(shell.error_output(), "");
}

// Each case guards one half of the rule. If spaces were not recorded, one Up would print "one"; if
// the empty line were recorded, two Ups would reach the spaces and print nothing.
INSTANTIATE_TEST_SUITE_P(Cases, HistorySession,
                         testing::Values(t_history_case{"OneUpGivesTheSpaces", 1, ""},
                                         t_history_case{"TwoUpsGiveTheLineBefore", 2, "one\n"}),
                         [](const testing::TestParamInfo<t_history_case> &info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace vorn_e2e
