#include <gtest/gtest.h>

#include <string>

#include "line_check.h"
#include "shell_session.h"

namespace vorn_e2e {
namespace {

// Types a line and waits for its echo, then for the "> " of the document it starts or goes on
// with.
void type_for_document(t_shell_session &shell, const std::string &line) {
  shell.type(line + "\n");
  shell.wait_for(line + "\r\n");
  shell.wait_for("> ");
}

class RepeatedKeys : public testing::Test {
 protected:
  // Sets the status to 1, so that a line which leaves it alone shows.
  RepeatedKeys() { shell_.type_line("false"); }

  t_shell_session shell_;
};

// Each Ctrl-C ends only the document it meets; the shell then reads the next line as ever.
TEST_F(RepeatedKeys, CtrlCEndsEveryDocumentItMeets) {
  for (int round = 0; round < 4; ++round) {
    type_for_document(shell_, "cat << EOF > out" + std::to_string(round));
    if (round % 2 == 1) type_for_document(shell_, "body");
    shell_.press_ctrl_c();
    EXPECT_EQ(shell_.wait_for_prompt_beside_echo("^C"), "\r\n" + shell_.prompt());
    // The redirection after the interrupted document is never performed.
    EXPECT_EQ(file_text(shell_.directory() / ("out" + std::to_string(round))), std::nullopt);
  }
  EXPECT_EQ(shell_.type_line("echo $?"), "1\n");
  type_for_document(shell_, "cat << EOF");
  type_for_document(shell_, "kept");
  shell_.type("EOF\n");
  shell_.wait_for("EOF\r\n");
  EXPECT_EQ(shell_.wait_for_prompt(), "kept\r\n" + shell_.prompt());
  EXPECT_EQ(shell_.error_output(), "");
}

// Ctrl-\ does not touch a document being read: the lines before and after it are kept.
TEST_F(RepeatedKeys, CtrlBackslashLeavesTheDocumentGoingOn) {
  type_for_document(shell_, "cat << EOF > out");
  type_for_document(shell_, "one");
  for (int press = 0; press < 3; ++press) {
    shell_.press_ctrl_backslash();
    type_for_document(shell_, "after" + std::to_string(press));
  }
  shell_.type("EOF\n");
  shell_.wait_for("EOF\r\n");
  shell_.wait_for_prompt();
  EXPECT_EQ(file_text(shell_.directory() / "out"), "one\nafter0\nafter1\nafter2\n");
  EXPECT_EQ(shell_.type_line("echo $?"), "0\n");
  EXPECT_EQ(shell_.error_output(), "");
}

// Keys pressed in a burst while a pipeline runs: the first ends the last program (the others take
// the terminal's signal), the rest meet the waiter or the prompt. The shell reads on, and the
// status is the one of the ended program.
class KeyBurst : public testing::TestWithParam<std::string> {};

TEST_P(KeyBurst, DuringAPipelineLeavesTheShellReading) {
  t_shell_session shell;
  shell.type("sleep 100 | sh -c 'echo started; exec sleep 100'\n");
  shell.wait_for("started\r\n");
  shell.type(GetParam() + GetParam() + GetParam() + GetParam() + GetParam());
  // The quotes keep the echoed line from holding what the command prints.
  shell.type("echo al''ive $?\n");
  shell.wait_for("alive ");
  EXPECT_EQ(shell.wait_for("\r\n"), "130\r\n");
  shell.wait_for_prompt();
  EXPECT_EQ(shell.type_line("echo still reading"), "still reading\n");
  EXPECT_EQ(shell.error_output(), "");
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyBurst, testing::Values("\x03", "\x1c"),
                         [](const testing::TestParamInfo<std::string> &info) {
                           return info.param == "\x03" ? "CtrlC" : "CtrlBackslash";
                         });

}  // namespace
}  // namespace vorn_e2e
