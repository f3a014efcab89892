#include <gtest/gtest.h>

#include <string>

#include "line_check.h"
#include "shell_session.h"

namespace vorn_e2e {
namespace {

const std::string kQuote = "vorn: Quote is not closed\n";
const std::string kPipe = "vorn: Pipe must be followed and preced by a command or redirection\n";

std::string too_many(const std::string &run) {
  return "vorn: too many " + run + " in a row\n";
}

class SyntaxLine : public testing::TestWithParam<t_line_case> {};

TEST_P(SyntaxLine, RefusesWithItsMessageAndStatusTwo) {
  t_shell_session shell;
  expect_line(shell, GetParam());
}

// "false" first, so that a refusal is seen to set 2 and an accepted line to leave 1.
const t_line_case kLines[] = {
    {"echo 'abc", "", kQuote, 2, {}, {"false"}},
    {"echo \"abc", "", kQuote, 2},
    {"echo \"it's", "", kQuote, 2},
    // Only the first failing check speaks.
    {"| 'a", "", kQuote, 2},
    {"", "", "", 2, {}, {"false"}},
    {"   ", "", "", 2, {}, {"false"}},
    {"| ls", "", kPipe, 2, {}, {"false"}},
    {"ls |", "", kPipe, 2},
    {" |", "", kPipe, 2},
    {"ls || wc", "", kPipe, 2},
    {"ls | | wc", "", kPipe, 2},
    {"ls ||", "", kPipe, 2},
    // A tab is command text, but nothing follows this pipe. Ctrl-V types the tab: Tab alone asks
    // for completion.
    {"\x16\t|", "", kPipe, 2},
    {"echo a |\x16\t", "", "vorn: \t: command not found\n", 127},
    {"ls >>> out", "", too_many(">>>"), 2, {{"out", std::nullopt}}},
    {"ls <<< x", "", too_many("<<<"), 2},
    {"ls <<<<", "", too_many("<<<<"), 2},
    {"a|>>>b", "", too_many(">>>"), 2},
    {"x '>>>' >>> y", "", too_many(">>>"), 2},
    // Nothing of a refused line runs.
    {"touch made |", "", kPipe, 2, {{"made", std::nullopt}}},
    {"touch made >>> x", "", too_many(">>>"), 2, {{"made", std::nullopt}, {"x", std::nullopt}}},
    // Quoted operator characters are text; a redirection counts as command text after a pipe.
    {"echo '|'", "|\n", "", 1, {}, {"false"}},
    {"echo \">>>\" '<<<'", ">>> <<<\n", "", 0},
    {"echo a |> out", "", "", 0, {{"out", ""}}},
    {"echo a >> out", "", "", 0, {{"out", "a\n"}}},
};

INSTANTIATE_TEST_SUITE_P(Lines, SyntaxLine, testing::ValuesIn(kLines));

// A refusal does not end the shell: the next line runs.
TEST(SyntaxSession, GoesOnAfterRefusals) {
  t_shell_session shell;
  EXPECT_EQ(shell.type_line("echo 'a"), "");
  EXPECT_EQ(shell.type_line("| x"), "");
  EXPECT_EQ(shell.type_line("echo ok"), "ok\n");
  EXPECT_EQ(shell.error_output(), kQuote + kPipe);
}

}  // namespace
}  // namespace vorn_e2e
