/*
 * Checks how a command line is reshaped: operators get a space on each side, runs of spaces shrink
 * to one, quoted text keeps its spacing, and variables are replaced along the way. Each case
 * passes one raw line through kw_formater with a store of two variables and compares the whole
 * result. Spaces at the start and end are therefore checked as strictly as those between words.
 */
#include "format/format.h"

#include <gtest/gtest.h>

#include <string>

#include "data/data.h"
#include "env/env.h"

namespace {

struct format_case {
  std::string line;
  std::string shaped;
};

void PrintTo(const format_case &c, std::ostream *os) {
  *os << '"' << c.line << '"';
}

class Formater : public testing::TestWithParam<format_case> {
 protected:
  // kw_formater takes the shell's data because it replaces references itself; V serves as a word
  // and F as the target of a redirection.
  Formater() {
    add_sort(data_.env, t_env{"V", "abc", true});
    add_sort(data_.env, t_env{"F", "in.txt", true});
  }
  t_data data_;
};

TEST_P(Formater, ShapedLine) {
  EXPECT_EQ(kw_formater(data_, GetParam().line), GetParam().shaped);
}

// Only a run of the same angle bracket stays together: "a<<<b" keeps its three, while "a<>b" is
// split into two operators. No space is added before an operator that opens the line or after one
// that ends it.
INSTANTIATE_TEST_SUITE_P(
    Operators, Formater,
    testing::Values(
        format_case{"ls>out", "ls > out"}, format_case{"ls > out", "ls > out"},
        format_case{"ls>>out", "ls >> out"}, format_case{"cat<in>out", "cat < in > out"},
        format_case{"cat <<EOF", "cat << EOF"}, format_case{"<in cat", "< in cat"},
        format_case{"ls|wc", "ls | wc"}, format_case{"echo \"x\"|cat", "echo \"x\" | cat"},
        format_case{"'a'>'b'", "'a' > 'b'"}, format_case{"a<>b", "a < > b"},
        format_case{"a>|b", "a > | b"}, format_case{">>a", ">> a"}, format_case{"ls >", "ls >"},
        format_case{"ls >>", "ls >>"}, format_case{"|a", "| a"}, format_case{"ls > ", "ls >"},
        format_case{" >a", " > a"}, format_case{"a<<<b", "a <<< b"},
        format_case{"a>>|<b", "a >> | < b"}));

// Leading spaces shrink to one and trailing ones vanish, yet an empty line becomes a single space.
// A tab is not counted as a space, so "a\t>b" keeps it and still gets a space before the operator.
INSTANTIATE_TEST_SUITE_P(Spaces, Formater,
                         testing::Values(format_case{"x  >  y", "x > y"},
                                         format_case{"ls   ", "ls"}, format_case{"  ls", " ls"},
                                         format_case{"   a   b   ", " a b"},
                                         format_case{"echo 'a   b'   c", "echo 'a   b' c"},
                                         format_case{"echo \"  \"  ' '", "echo \"  \" ' '"},
                                         format_case{"a\t>b", "a\t > b"},
                                         format_case{"a \t b", "a \t b"},
                                         format_case{"echo plain words", "echo plain words"},
                                         format_case{"", " "}, format_case{"    ", " "}));

// An operator inside quotes is plain text. In a">"b>c the first bracket stays as it is and only
// the second is spaced.
INSTANTIATE_TEST_SUITE_P(Quotes, Formater,
                         testing::Values(format_case{"echo '>'x", "echo '>'x"},
                                         format_case{"echo a\">\"b>c", "echo a\">\"b > c"},
                                         format_case{"'x'|\"y\"", "'x' | \"y\""},
                                         format_case{"echo '| < >'", "echo '| < >'"},
                                         format_case{"a>'b c'>\"d|e\"", "a > 'b c' > \"d|e\""}));

// The name in "echo $V>f" runs on to the end of the line, so "V>f" is looked up, nothing is found,
// and the operator goes with it. Quoting the reference, as in the first case, ends the name at the
// quote and leaves the redirection standing.
INSTANTIATE_TEST_SUITE_P(Expanded, Formater,
                         testing::Values(format_case{"echo \"$V\">f", "echo \"abc\" > f"},
                                         format_case{"cat<$F", "cat < in.txt"},
                                         format_case{"echo $V>f", "echo "},
                                         format_case{"echo   \"$V\"  ", "echo \"abc\""},
                                         format_case{"echo '$V'|cat", "echo '$V' | cat"}));

// Words longer than the stretch passed over at once, ended by each kind of character.
const std::string kLong(40, 'w');

// Long words end here at the end of the line, an operator, a run of spaces or a quote. The double
// space before x is inside quotes and stays, while the three spaces outside shrink to one.
INSTANTIATE_TEST_SUITE_P(LongWords, Formater,
                         testing::Values(format_case{"echo " + kLong, "echo " + kLong},
                                         format_case{kLong + ">" + kLong + "|" + kLong,
                                                     kLong + " > " + kLong + " | " + kLong},
                                         format_case{kLong + "   '" + kLong + "  x'  " + kLong,
                                                     kLong + " '" + kLong + "  x' " + kLong},
                                         format_case{kLong + "\"$V\"" + kLong,
                                                     kLong + "\"abc\"" + kLong}));

}  // namespace
