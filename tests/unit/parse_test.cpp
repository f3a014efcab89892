#include "parse/parse.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cmd/cmd.h"
#include "parse/redirect_words.h"
#include "test_files.h"

namespace {

struct t_request {
  t_redirect_op op;
  std::string target;
};

struct t_piece {
  std::vector<std::string> args;
  std::vector<t_request> redirects;
};

struct t_parse_case {
  std::string line;
  std::vector<t_piece> records;
};

void PrintTo(const t_parse_case &c, std::ostream *os) {
  *os << '"' << c.line << '"';
}

constexpr t_redirect_op kHeredoc = t_redirect_op::heredoc;
constexpr t_redirect_op kInput = t_redirect_op::input;
constexpr t_redirect_op kTruncate = t_redirect_op::truncate;
constexpr t_redirect_op kAppend = t_redirect_op::append;

// In an empty directory: a parser that opened a redirection's file would leave it there.
class Parser : public testing::TestWithParam<t_parse_case> {
 protected:
  t_entered_temp_dir dir_;
};

TEST_P(Parser, GivesWordsAndRedirectionsOnly) {
  const t_parse_case &c = GetParam();
  std::vector<t_cmd> cmds;
  const std::string error = capture(2, [&] { cmds = kw_cmds_parser(c.line); });
  EXPECT_EQ(error, "");
  ASSERT_EQ(cmds.size(), c.records.size());
  for (std::size_t i = 0; i < c.records.size(); ++i) {
    SCOPED_TRACE("record " + std::to_string(i));
    const t_cmd &got = cmds[i];
    const t_piece &want = c.records[i];
    EXPECT_EQ(got.args, want.args);
    ASSERT_EQ(got.redirects.size(), want.redirects.size());
    for (std::size_t r = 0; r < want.redirects.size(); ++r) {
      EXPECT_EQ(got.redirects[r].op, want.redirects[r].op) << "redirection " << r;
      EXPECT_EQ(got.redirects[r].target, want.redirects[r].target) << "redirection " << r;
    }
    // Nothing is found or opened yet.
    EXPECT_EQ(got.executable, std::nullopt);
    EXPECT_FALSE(got.own_cmd);
    EXPECT_FALSE(got.dropped);
    EXPECT_FALSE(got.fd_in.redirected || got.fd_in.piped);
    EXPECT_FALSE(got.fd_out.redirected || got.fd_out.piped);
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Parser,
    testing::Values(
        t_parse_case{"echo hi", {{{"echo", "hi"}, {}}}},
        // Words lose their quotes.
        t_parse_case{"\"echo\" 'a  b' c\"d\"'' ''", {{{"echo", "a  b", "cd", ""}, {}}}},
        t_parse_case{"nosuch x", {{{"nosuch", "x"}, {}}}},
        t_parse_case{"pwd | env | cd ..", {{{"pwd"}, {}}, {{"env"}, {}}, {{"cd", ".."}, {}}}},
        t_parse_case{"echo 'a|b' \"|\"", {{{"echo", "a|b", "|"}, {}}}}, t_parse_case{"", {}},
        t_parse_case{" ", {{{}, {}}}},
        // Every redirection in the line's order, each target without its quotes.
        t_parse_case{
            "cat < in > out >> log << EOF",
            {{{"cat"}, {{kInput, "in"}, {kTruncate, "out"}, {kAppend, "log"}, {kHeredoc, "EOF"}}}}},
        t_parse_case{"> out", {{{}, {{kTruncate, "out"}}}}},
        t_parse_case{"echo a > '>' b", {{{"echo", "a", "b"}, {{kTruncate, ">"}}}}},
        t_parse_case{"cat << \"A B\"'' x", {{{"cat", "x"}, {{kHeredoc, "A B"}}}}},
        // Quoted operators are words; a run that is no operator is cut out, but asks for nothing.
        t_parse_case{"echo '>' \">>\" f", {{{"echo", ">", ">>", "f"}, {}}}},
        t_parse_case{"cat <> f", {{{"cat", "f"}, {}}}},
        // An operator with no word after it has no target.
        t_parse_case{"cat >", {{{"cat"}, {}}}},
        // An unquoted target that is an operator is one again for the word after it.
        t_parse_case{"x > > out", {{{"x", "out"}, {{kTruncate, ">"}, {kTruncate, "out"}}}}},
        t_parse_case{"cat << A | wc > n | cat < n",
                     {{{"cat"}, {{kHeredoc, "A"}}},
                      {{"wc"}, {{kTruncate, "n"}}},
                      {{"cat"}, {{kInput, "n"}}}}}));

struct t_clean_case {
  std::string piece;
  std::string kept;
};

void PrintTo(const t_clean_case &c, std::ostream *os) {
  *os << '"' << c.piece << '"';
}

class RemoveRedirection : public testing::TestWithParam<t_clean_case> {};

TEST_P(RemoveRedirection, KeepsOnlyTheCommandsOwnText) {
  std::string text = GetParam().piece;
  kw_remove_redirection(text);
  EXPECT_EQ(text, GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(
    Pieces, RemoveRedirection,
    testing::Values(t_clean_case{"", ""}, t_clean_case{"ls -l", "ls -l"},
                    t_clean_case{"cat < in > out", "cat  "}, t_clean_case{"< in cat", " cat"},
                    t_clean_case{" cat << EOF ", " cat  "}, t_clean_case{"x >> log y", "x  y"},
                    t_clean_case{"cat >", "cat "}, t_clean_case{"cat >>   ", "cat "},
                    // Quoted operator characters are text, also inside a word.
                    t_clean_case{"echo '>' x", "echo '>' x"},
                    t_clean_case{"echo \"a > b\" > f", "echo \"a > b\" "},
                    t_clean_case{"echo a\">\"b", "echo a\">\"b"},
                    // A target runs to the next unquoted space, quotes and all.
                    t_clean_case{"cat > 'a b'c d", "cat  d"},
                    t_clean_case{"echo a > '>' b", "echo a  b"},
                    // A target whose quote is never closed takes the rest of the text.
                    t_clean_case{"cat > 'x y z", "cat "},
                    // A mixed run ends where the character changes: the rest is its target.
                    t_clean_case{"ls <> x", "ls  x"}, t_clean_case{"a >< b", "a  b"},
                    t_clean_case{"a >> > b", "a  b"}, t_clean_case{"echo a>b c", "echo a c"},
                    // Longer than the stretch kept at once, before and after each cut.
                    t_clean_case{std::string(20, 'a') + " > " + std::string(20, 'b') + " " +
                                     std::string(20, 'c') + " '>" + std::string(20, 'd') + "'",
                                 std::string(20, 'a') + "  " + std::string(20, 'c') + " '>" +
                                     std::string(20, 'd') + "'"}));

}  // namespace
