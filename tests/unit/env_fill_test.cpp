/*
 * Checks how references to variables, to the exit status and to "$$" are replaced in a line of
 * text. Each case runs one text through kw_env_filler against the same small store and compares
 * the whole result, so quotes and spaces that must survive are checked too. The groups cover
 * quoting, where a name ends, special references, text that itself holds quotes or dollars, and
 * lines with unpaired quotes.
 */
#include "expand/env_fill.h"

#include <gtest/gtest.h>

#include <string>

#include "data/data.h"
#include "env/env.h"

namespace {

struct fill_case {
  std::string text;
  std::string filled;
};

void PrintTo(const fill_case &c, std::ostream *os) {
  *os << '"' << c.text << '"';
}

// The fixture is built anew for each case, so no case sees a store or status changed by another.
class EnvFiller : public testing::TestWithParam<fill_case> {
 protected:
  EnvFiller() {
    // The first element gives the list its type, which the bare braces after it rely on. Several
    // values hold a character that means something in a command line: a quote, a dollar, a bar or
    // a double space.
    for (auto [key, value] : {std::pair{"V", "abc"},
                              {"E", ""},
                              {"W", "it's"},
                              {"D", "$V"},
                              {"P", "x|y"},
                              {"Q", "a\"b"},
                              {"S", "a  b"}}) {
      add_sort(data_.env, t_env{key, value, true});
    }
    // A name held without a value, unlike E, whose value is empty; both expand to nothing.
    add_sort(data_.env, t_env{"N", std::nullopt, false});
    data_.exit_code = 7;
  }
  t_data data_;
};

TEST_P(EnvFiller, Expands) {
  EXPECT_EQ(kw_env_filler(data_, GetParam().text), GetParam().filled);
}

INSTANTIATE_TEST_SUITE_P(Quotes, EnvFiller,
                         testing::Values(fill_case{"echo $V", "echo abc"},
                                         fill_case{"echo \"$V\"", "echo \"abc\""},
                                         fill_case{"echo '$V'", "echo '$V'"},
                                         fill_case{"echo \"'$V'\"", "echo \"'abc'\""},
                                         fill_case{"echo '\"$V\"'", "echo '\"$V\"'"},
                                         fill_case{"'$V'$V", "'$V'abc"},
                                         fill_case{"'$V$V'\"$V\"'$V'", "'$V$V'\"abc\"'$V'"}));

// An unquoted name runs on through spaces, slashes and bars up to a quote, a dollar, a question
// mark or the end. In "echo $V foo" the name is "V foo", which is not set, so "echo " remains; in
// "echo $V?" it is V.
INSTANTIATE_TEST_SUITE_P(
    Names, EnvFiller,
    testing::Values(fill_case{"echo $V$V", "echo abcabc"}, fill_case{"$V\"$V\"", "abc\"abc\""},
                    fill_case{"echo $V?", "echo abc?"}, fill_case{"$V'x'", "abc'x'"},
                    fill_case{"echo $V foo", "echo "}, fill_case{"echo $V/dir", "echo "},
                    fill_case{"echo \"$V\"/dir", "echo \"abc\"/dir"},
                    fill_case{"echo $V | wc", "echo "},
                    fill_case{"echo \"$V\" | wc", "echo \"abc\" | wc"},
                    fill_case{"echo $ x", "echo "}, fill_case{"$UNSET", ""}, fill_case{"$v", ""},
                    fill_case{"x$E", "x"}, fill_case{"x$N", "x"}, fill_case{"$1V", ""},
                    fill_case{"a\"$V.x\"b", "a\"\"b"}));

// Dollars pair up from the left: "$$$" gives PID for the first two and keeps the third, as nothing
// follows it. A dollar before a quote stays as well.
INSTANTIATE_TEST_SUITE_P(Specials, EnvFiller,
                         testing::Values(fill_case{"echo $?", "echo 7"}, fill_case{"$?x", "7x"},
                                         fill_case{"$?$?", "77"}, fill_case{"echo $$", "echo PID"},
                                         fill_case{"$$$", "PID$"}, fill_case{"$$V", "PIDV"},
                                         fill_case{"echo $", "echo $"}, fill_case{"a$", "a$"},
                                         fill_case{"$'x'", "$'x'"}, fill_case{"$\"x\"", "$\"x\""},
                                         fill_case{"$", "$"}, fill_case{"", ""},
                                         fill_case{"no reference here", "no reference here"}));

// Inserted text is not expanded again, but its quotes count for what follows. In "$W'x'$V" the
// quote from "it's" opens, the next closes, the one after x opens again, and $V stays. A reference
// directly after the inserted text is still replaced, as in "$W$V".
INSTANTIATE_TEST_SUITE_P(
    InsertedText, EnvFiller,
    testing::Values(fill_case{"$D", "$V"}, fill_case{"$D$D", "$V$V"},
                    fill_case{"$W\"$V\"", "it's\"$V\""}, fill_case{"$W$V", "it'sabc"},
                    fill_case{"$W $V", "abc"}, fill_case{"$W'x'$V", "it's'x'$V"},
                    fill_case{"$W$V'$V'$V", "it'sabc'abc'$V"}, fill_case{"$Q'$V'", "a\"b'abc'"},
                    fill_case{"echo $P", "echo x|y"}, fill_case{"\"$S\"", "\"a  b\""}));

// A single quote that is never closed protects the rest of the line, while an open double quote
// does not; within double quotes the apostrophe is an ordinary character.
INSTANTIATE_TEST_SUITE_P(HereDocumentLines, EnvFiller,
                         testing::Values(fill_case{"it's $V", "it's $V"},
                                         fill_case{"\"$V", "\"abc"},
                                         fill_case{"\"it's $V\"", "\"it's abc\""}));

struct status_case {
  int exit_code;
  std::string filled;
};

class StatusExpansion : public testing::TestWithParam<status_case> {};

TEST_P(StatusExpansion, Decimal) {
  t_data data;
  data.exit_code = GetParam().exit_code;
  EXPECT_EQ(kw_env_filler(data, "[$?]"), GetParam().filled);
}

// The smallest int is written as a subtraction because 2147483648 does not fit in an int; it
// checks that the sign and all ten digits come through.
INSTANTIATE_TEST_SUITE_P(Codes, StatusExpansion,
                         testing::Values(status_case{0, "[0]"}, status_case{130, "[130]"},
                                         status_case{-1, "[-1]"}, status_case{255, "[255]"},
                                         status_case{-2147483647 - 1, "[-2147483648]"}));

}  // namespace
