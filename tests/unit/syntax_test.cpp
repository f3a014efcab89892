#include "syntax/syntax.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "data/data.h"
#include "test_files.h"

namespace {

const std::string quote_message = "vorn: Quote is not closed\n";
const std::string pipe_message =
    "vorn: Pipe must be followed and preced by a command or redirection\n";

// The message quotes the whole run of equal characters, so <<<< is reported with all four.
std::string run_message(const std::string &run) {
  return "vorn: too many " + run + " in a row\n";
}

struct syntax_case {
  std::string line;
  std::string message;  // empty: the line passes, or is refused silently when refused is set
  bool refused;
};

// Found by GoogleTest when it prints a parameter, so a failure shows the line itself.
void PrintTo(const syntax_case &c, std::ostream *os) {
  *os << '"' << c.line << '"';
}

class SyntaxVerif : public testing::TestWithParam<syntax_case> {};

TEST_P(SyntaxVerif, MessageStatusAndResult) {
  const syntax_case &c = GetParam();
  t_data data;
  data.exit_code = 7;
  std::optional<t_syntax> result;
  EXPECT_EQ(capture(2, [&] { result = kw_syntax_verif(data, c.line); }), c.message);
  EXPECT_EQ(result, c.refused ? t_syntax::refused : t_syntax::passes);
  EXPECT_EQ(data.exit_code, c.refused ? 2 : 7);
}

// A run ends where the character changes or a space stands: ><< counts as one and two, <<>> as two
// and two, all within the limit of two. A redirection can stand in for a command after a pipe, and
// its target may be missing. A tab counts as text, unlike a space.
INSTANTIATE_TEST_SUITE_P(
    Passing, SyntaxVerif,
    testing::Values(syntax_case{"ls -l | wc -l", "", false}, syntax_case{"\t", "", false},
                    syntax_case{"ls |\t", "", false}, syntax_case{"ls |> out", "", false},
                    syntax_case{"a|>b", "", false}, syntax_case{"ls > > out", "", false},
                    syntax_case{"ls <> x", "", false}, syntax_case{"a >< b", "", false},
                    syntax_case{"a ><< b", "", false}, syntax_case{"a>>|b", "", false},
                    syntax_case{"cat << EOF", "", false}, syntax_case{"ls >> out", "", false},
                    syntax_case{"ls >", "", false}, syntax_case{"ls | > out", "", false},
                    syntax_case{"echo \">>>\"", "", false}, syntax_case{"echo '|'", "", false},
                    syntax_case{"'|' | x", "", false}, syntax_case{"a | ''", "", false},
                    syntax_case{"echo '<<<' \"||\" x", "", false},
                    syntax_case{"a <<>> b", "", false}));

// Quotes are checked first, then pipes, then runs, and only the first fault is reported. Among
// runs the leftmost that is too long wins: a >> b <<<< c >>> d names <<<<, since >> is allowed.
// Blank lines are refused without a message but still set the status.
INSTANTIATE_TEST_SUITE_P(
    Refused, SyntaxVerif,
    testing::Values(
        syntax_case{"", "", true}, syntax_case{"   ", "", true},
        syntax_case{"echo 'abc", quote_message, true},
        syntax_case{"echo \"abc", quote_message, true}, syntax_case{"| 'a", quote_message, true},
        syntax_case{"echo 'a\"b' \"c", quote_message, true},
        syntax_case{"ls >>> 'x", quote_message, true}, syntax_case{"| ls", pipe_message, true},
        syntax_case{"ls |", pipe_message, true}, syntax_case{" |", pipe_message, true},
        syntax_case{"ls || wc", pipe_message, true}, syntax_case{"ls | | wc", pipe_message, true},
        syntax_case{"ls ||", pipe_message, true}, syntax_case{"\t|", pipe_message, true},
        syntax_case{"ls | '|' ||", pipe_message, true},
        syntax_case{"ls |||| >>>", pipe_message, true},
        // The checks speak in their order, wherever their faults stand in the line.
        syntax_case{"ls >>> x | | y", pipe_message, true},
        syntax_case{"a >>> b | c 'd", quote_message, true},
        syntax_case{"ls >>> out", run_message(">>>"), true},
        syntax_case{"ls <<< x", run_message("<<<"), true},
        syntax_case{"ls <<<<", run_message("<<<<"), true},
        syntax_case{"a|>>>b", run_message(">>>"), true},
        syntax_case{"x '>>>' >>> y", run_message(">>>"), true},
        syntax_case{"a <<>>>>> b", run_message(">>>>>"), true},
        syntax_case{"a >> b <<<< c >>> d", run_message("<<<<"), true}));

// Words longer than the stretch the walk passes over at once, with what it must see inside,
// at and after their ends.
const std::string kLong(40, 'w');

INSTANTIATE_TEST_SUITE_P(
    LongWords, SyntaxVerif,
    testing::Values(syntax_case{"echo " + kLong, "", false},
                    syntax_case{kLong + "|" + kLong, "", false},
                    syntax_case{kLong + "'" + kLong + "|'" + kLong, "", false},
                    syntax_case{"echo " + kLong + " |", pipe_message, true},
                    syntax_case{kLong + "||" + kLong, pipe_message, true},
                    syntax_case{kLong + "\"" + kLong, quote_message, true},
                    syntax_case{kLong + ">>>" + kLong, run_message(">>>"), true},
                    syntax_case{std::string(33, ' ') + "|", pipe_message, true}));

}  // namespace
