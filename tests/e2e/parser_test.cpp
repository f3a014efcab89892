#include <gtest/gtest.h>

#include "line_check.h"
#include "shell_session.h"

namespace vorn_e2e {
namespace {

class ParserLine : public testing::TestWithParam<t_line_case> {};

TEST_P(ParserLine, RunsWhatTheLineHolds) {
  t_shell_session shell;
  expect_line(shell, GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ParserLine,
    testing::Values(
        t_line_case{"\"echo\" 'a  b'", "a  b\n", "", 0},
        t_line_case{"ECHO hi", "", "vorn: ECHO: command not found\n", 127},
        // A failed redirection drops its command; it keeps its place, and the status stays its 1.
        t_line_case{"cat < missing | echo x", "x\n", "vorn: missing: No such file or directory\n",
                    1},
        // A command that cannot be found refuses the whole line: nothing of it runs.
        t_line_case{"touch made | nosuch",
                    "",
                    "vorn: nosuch: command not found\n",
                    127,
                    {{"made", std::nullopt}}},
        t_line_case{"nosuch | touch made",
                    "",
                    "vorn: nosuch: command not found\n",
                    127,
                    {{"made", std::nullopt}}},
        // Files of the pieces before the refusal stay made; the pieces after it are not looked at.
        t_line_case{
            "echo x > made | nosuch", "", "vorn: nosuch: command not found\n", 127, {{"made", ""}}},
        t_line_case{"nosuch | echo x > made",
                    "",
                    "vorn: nosuch: command not found\n",
                    127,
                    {{"made", std::nullopt}}},
        // The next line runs exactly its own commands.
        t_line_case{"touch second",
                    "",
                    "vorn: nosuch: command not found\n",
                    0,
                    {{"first", std::nullopt}, {"second", ""}},
                    {"touch first | nosuch"}},
        // Only redirections: the file is made, nothing is started, the status stays.
        t_line_case{"> out", "", "", 1, {{"out", ""}}, {"false"}},
        t_line_case{"> out | cat", "", "", 0, {{"out", ""}}},
        t_line_case{"echo x | > out", "", "", 1, {{"out", ""}}, {"false"}}));

}  // namespace
}  // namespace vorn_e2e
