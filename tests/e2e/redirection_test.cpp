#include <gtest/gtest.h>

#include "line_check.h"
#include "shell_session.h"

namespace vorn_e2e {
namespace {

class RedirectionLine : public testing::TestWithParam<t_line_case> {};

TEST_P(RedirectionLine, ReadsAndWritesTheFiles) {
  t_shell_session shell;
  expect_line(shell, GetParam());
}

const char kMissing[] = "vorn: missing: No such file or directory\n";

INSTANTIATE_TEST_SUITE_P(
    Lines, RedirectionLine,
    testing::Values(
        t_line_case{"echo hi > out", "", "", 0, {{"out", "hi\n"}}},
        t_line_case{"echo hi>out", "", "", 0, {{"out", "hi\n"}}},
        t_line_case{"echo two >> log", "", "", 0, {{"log", "one\ntwo\n"}}, {"echo one > log"}},
        t_line_case{"cat<in>out", "", "", 0, {{"out", "data\n"}}, {"echo data > in"}},
        t_line_case{"< in cat", "data\n", "", 0, {}, {"echo data > in"}},
        // Every redirection is performed; the last of a direction is used.
        t_line_case{"echo hi > a > b", "", "", 0, {{"a", ""}, {"b", "hi\n"}}},
        t_line_case{"cat < a < b", "B\n", "", 0, {}, {"echo A > a", "echo B > b"}},
        // A redirection wins over the pipe.
        t_line_case{"echo a | cat < in", "data\n", "", 0, {}, {"echo data > in"}},
        t_line_case{"echo a > out | cat", "", "", 0, {{"out", "a\n"}}},
        // A failed check stops the command's later redirections.
        t_line_case{"cat < missing > out", "", kMissing, 1, {{"out", std::nullopt}}},
        t_line_case{"cat > out < missing", "", kMissing, 1, {{"out", ""}}},
        t_line_case{"echo x > out < missing", "", kMissing, 1, {{"out", ""}}, {"echo old > out"}},
        t_line_case{"cat < dir", "", "vorn: dir: Permission denied\n", 1, {}, {"mkdir dir"}},
        t_line_case{"echo x > dir", "", "vorn: dir: Permission denied\n", 1, {}, {"mkdir dir"}},
        t_line_case{"echo x >> no/f", "", "vorn: no/f: Permission denied\n", 1},
        // Quoted operators are words; a quoted target is a file name, never an operator.
        t_line_case{"echo \">\" x", "> x\n", "", 0},
        t_line_case{"echo a > '>' b", "", "", 0, {{">", "a b\n"}, {"b", std::nullopt}}},
        t_line_case{"echo a > \"two words\"", "", "", 0, {{"two words", "a\n"}}},
        // An operator with nothing after it is cut out and otherwise ignored.
        t_line_case{"echo hi >", "hi\n", "", 0}));

}  // namespace
}  // namespace vorn_e2e
