/*
 * Checks the quote-aware text helpers through tables of cases: reporting the quote state at each
 * position, finding the first of several characters, splitting outside quotes, removing quotes and
 * spotting blank text. Each table row feeds one parameterized test, and the state rows feed two,
 * so the indexed lookup and the step-by-step walk must agree. The split rows are also used twice:
 * first as they stand, then with their quotes removed, to tie the one-pass word reader to
 * splitting followed by quote removal.
 */
#include "utils/quote.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// States are 0 outside quotes, 1 inside single quotes and 2 inside double quotes. The quote that
// opens or closes a pair counts as 0, while the other kind inside a pair is plain text: in 'a"b'c
// the double quote at position 2 has state 1. A backslash escapes nothing, so in a\'b' the quote
// at position 2 still opens and b has state 1.
struct quote_state_case {
  std::string text;
  std::vector<int> states;  // one per position, then the end position
};

// The walk from position 0 and the forward walk, each held against the same table.
class QuoteState : public testing::TestWithParam<quote_state_case> {};

TEST_P(QuoteState, EveryPositionAndTheEnd) {
  const auto &[text, states] = GetParam();
  // A row with too few states must stop here, since the loop below indexes states up to and
  // including text.size().
  ASSERT_EQ(states.size(), text.size() + 1);
  for (std::size_t n = 0; n <= text.size(); ++n) {
    EXPECT_EQ(kw_is_in_quote(text, n), states[n]) << "position " << n;
  }
}

TEST_P(QuoteState, TheForwardWalkGivesEachPositionAndTheEnd) {
  const auto &[text, states] = GetParam();
  ASSERT_EQ(states.size(), text.size() + 1);
  // The walk carries the open quote from one call to the next, so it has to be given every
  // character once, in order, starting from a fresh object.
  t_quote_walk walk;
  for (std::size_t n = 0; n < text.size(); ++n) {
    EXPECT_EQ(walk.next(text[n]), states[n]) << "position " << n;
  }
  // After the last character, a state other than 0 means a quote was left open: ab'cd ends in 1
  // and ab"cd in 2.
  EXPECT_EQ(walk.open(), states.back()) << "the end";
}

INSTANTIATE_TEST_SUITE_P(
    Texts, QuoteState,
    testing::Values(quote_state_case{"a'b c'd", {0, 0, 1, 1, 1, 0, 0, 0}},
                    quote_state_case{"x\"y'z\"w", {0, 0, 2, 2, 2, 0, 0, 0}},
                    quote_state_case{"'a\"b'c", {0, 1, 1, 1, 0, 0, 0}},
                    quote_state_case{"''", {0, 0, 0}},
                    quote_state_case{"a'b'c'd'e", {0, 0, 1, 0, 0, 0, 1, 0, 0, 0}},
                    quote_state_case{"\"'\"'\"'", {0, 2, 0, 0, 1, 0, 0}},
                    quote_state_case{"ab'cd", {0, 0, 0, 1, 1, 1}},
                    quote_state_case{"ab\"cd", {0, 0, 0, 2, 2, 2}}, quote_state_case{"", {0}},
                    quote_state_case{"'", {0, 1}}, quote_state_case{"a\\'b'", {0, 0, 0, 1, 0, 0}},
                    quote_state_case{"\"", {0, 2}},
                    quote_state_case{"x'a\"b' \"c'd\" 'e",
                                     {0, 0, 1, 1, 1, 0, 0, 0, 2, 2, 2, 0, 0, 0, 1, 1}}));

// The search includes the position from itself, and a search that finds nothing gives the text's
// size. In ab|c, starting at 2 finds 2, while starting at 3 or at the end, 4, gives 4.
struct find_any_case {
  std::string text;
  std::size_t from;
  std::size_t found;
};

// The characters looked for are '|', ' ' and '\'': every position of a block of sixteen, and
// the blocks after it.
class FindAny : public testing::TestWithParam<find_any_case> {};

TEST_P(FindAny, FirstPositionOfAnyFromWhereItStarts) {
  const auto &[text, from, found] = GetParam();
  EXPECT_EQ(kw_find_any(text, from, '|', ' ', '\''), found);
}

// The position must be below size, as it is written without a check. The default of 48 is three
// blocks of sixteen, so marks at 15 and 16, or 31 and 32, fall on either side of a block's edge.
std::string at(std::size_t position, char c, std::size_t size = 48) {
  std::string text(size, 'a');
  text[position] = c;
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FindAny,
    testing::Values(find_any_case{"", 0, 0}, find_any_case{"abc", 0, 3},
                    find_any_case{"ab|c", 0, 2}, find_any_case{"ab|c", 2, 2},
                    find_any_case{"ab|c", 3, 4}, find_any_case{"ab|c", 4, 4},
                    find_any_case{at(0, ' '), 0, 0}, find_any_case{at(14, '|'), 0, 14},
                    find_any_case{at(15, '\''), 0, 15}, find_any_case{at(16, '|'), 0, 16},
                    find_any_case{at(17, ' '), 0, 17}, find_any_case{at(31, '|'), 0, 31},
                    find_any_case{at(32, '\''), 0, 32}, find_any_case{at(47, '|'), 0, 47},
                    find_any_case{at(47, '|'), 40, 47}, find_any_case{at(20, '|'), 21, 48},
                    find_any_case{at(30, '|'), 17, 30}, find_any_case{"aaa|aaaaaaaa aaaaaaa", 1, 3},
                    find_any_case{"aaa|aaaaaaaa aaaaaaa", 4, 12}, find_any_case{at(20, '"'), 0, 48},
                    find_any_case{std::string(48, 'x'), 5, 48},
                    // A byte above 127 is no character looked for.
                    find_any_case{at(3, '\xfc') + "|", 0, 48}));

// Pieces keep their quotes, and empty stretches between separators give no piece: a||b splits into
// a and b, and ||| into nothing. A quoted empty string is still a piece, because its two quote
// characters are text.
struct split_case {
  std::string text;
  char separator;
  std::vector<std::string> pieces;
};

class SplitQuoted : public testing::TestWithParam<split_case> {};

TEST_P(SplitQuoted, Pieces) {
  const auto &[text, separator, pieces] = GetParam();
  EXPECT_EQ(kw_split_quoted(text, separator), pieces);
}

// An unclosed quote shields the separators up to the end of the text, so a 'b c d gives a and 'b c
// d.
const split_case kSplitCases[] = {
    split_case{"ls -l | wc", '|', {"ls -l ", " wc"}},
    split_case{"ls -l | wc", ' ', {"ls", "-l", "|", "wc"}},
    split_case{"  a  b  ", ' ', {"a", "b"}},
    split_case{"echo 'a b' c", ' ', {"echo", "'a b'", "c"}},
    split_case{"echo \"a | b\" | c", '|', {"echo \"a | b\" ", " c"}},
    split_case{"a '' b", ' ', {"a", "''", "b"}},
    split_case{"x'y z'w v", ' ', {"x'y z'w", "v"}},
    split_case{"a||b", '|', {"a", "b"}},
    split_case{"", ' ', {}},
    split_case{"   ", ' ', {}},
    split_case{"|||", '|', {}},
    split_case{"a 'b c d", ' ', {"a", "'b c d"}},
    split_case{"a\"|\"'|'|b", '|', {"a\"|\"'|'", "b"}},
    split_case{"a\tb c", ' ', {"a\tb", "c"}},
    split_case{
        std::string(20, 'a') + " '" + std::string(20, 'b') + " c' " + std::string(20, 'd') + "|e",
        ' ',
        {std::string(20, 'a'), "'" + std::string(20, 'b') + " c'", std::string(20, 'd') + "|e"}},
    split_case{std::string(20, 'a') + "\"|" + std::string(20, 'b') + "\"|c",
               '|',
               {std::string(20, 'a') + "\"|" + std::string(20, 'b') + "\"", "c"}}};

INSTANTIATE_TEST_SUITE_P(Texts, SplitQuoted, testing::ValuesIn(kSplitCases));

// The words of the parser, in one walk: the pieces between spaces with their quotes removed.
TEST(UnquotedWords, AreTheSpacedPiecesUnquoted) {
  for (const auto &[text, separator, pieces] : kSplitCases) {
    // Words are parted at spaces only, so the rows split at '|' say nothing about them.
    if (separator != ' ') continue;
    std::vector<std::string> unquoted = pieces;
    // Quotes come off after the split, so x'y z'w stays one piece and becomes xy zw, and ''
    // becomes an empty word that still counts.
    for (std::string &piece : unquoted) kw_quote_remover(piece);
    EXPECT_EQ(kw_unquoted_words(text), unquoted) << '"' << text << '"';
  }
}

// The words are written out here, so these rows do not depend on the splitter or the quote remover
// giving the right answer.
struct words_case {
  std::string text;
  std::vector<std::string> words;
};

class UnquotedWords : public testing::TestWithParam<words_case> {};

TEST_P(UnquotedWords, Words) {
  EXPECT_EQ(kw_unquoted_words(GetParam().text), GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, UnquotedWords,
    testing::Values(
        words_case{"", {}}, words_case{"   ", {}}, words_case{"echo 'a b' c", {"echo", "a b", "c"}},
        words_case{"a '' b", {"a", "", "b"}}, words_case{"'' ''", {"", ""}},
        words_case{"x'y z'w v", {"xy zw", "v"}}, words_case{"a\"'\"b 'c\" d'", {"a'b", "c\" d"}},
        // A quote left open stays, with the rest of the text in its word.
        words_case{"a 'b c  d", {"a", "'b c  d"}}, words_case{"a\"b\" 'c", {"ab", "'c"}},
        words_case{std::string(20, 'a') + "'" + std::string(20, ' ') + "'b " + std::string(17, 'c'),
                   {std::string(20, 'a') + std::string(20, ' ') + "b", std::string(17, 'c')}}));

// Only quotes that form a pair are removed. In 'a'"b'c the first pair goes, then the double quote
// never closes, so it stays along with the single quote after it, leaving a"b'c.
struct removal_case {
  std::string text;
  std::string unquoted;
};

class QuoteRemover : public testing::TestWithParam<removal_case> {};

TEST_P(QuoteRemover, InPlace) {
  // The remover changes its argument, and the test parameter is const, so it works on a copy.
  std::string text = GetParam().text;
  kw_quote_remover(text);
  EXPECT_EQ(text, GetParam().unquoted);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, QuoteRemover,
    testing::Values(
        removal_case{"'abc'", "abc"}, removal_case{"a'b'c", "abc"}, removal_case{"'a\"b'", "a\"b"},
        removal_case{"\"a'b\"", "a'b"}, removal_case{"''", ""}, removal_case{"'a'\"b\"", "ab"},
        removal_case{"'a''b'", "ab"}, removal_case{"x\"'\"y", "x'y"},
        removal_case{"'\"'\"'\"", "\"'"}, removal_case{"a'b", "a'b"},
        removal_case{"'x'y'z", "xy'z"}, removal_case{"\"a\"'b", "a'b"},
        removal_case{"'a'\"b'c", "a\"b'c"}, removal_case{"plain", "plain"}, removal_case{"", ""},
        removal_case{
            std::string(20, 'a') + "'" + std::string(20, 'b') + "'" + std::string(20, 'c') + "\"d",
            std::string(20, 'a') + std::string(20, 'b') + std::string(20, 'c') + "\"d"},
        removal_case{std::string(40, 'p'), std::string(40, 'p')}));

// Text is empty when it holds no character other than a space, which includes having no characters
// at all. Tabs and newlines count as content.
struct emptiness_case {
  std::string text;
  bool empty;
};

class StrIsEmpty : public testing::TestWithParam<emptiness_case> {};

TEST_P(StrIsEmpty, OnlyTheSpaceCounts) {
  EXPECT_EQ(kw_str_is_empty(GetParam().text), GetParam().empty) << '"' << GetParam().text << '"';
}

INSTANTIATE_TEST_SUITE_P(Texts, StrIsEmpty,
                         testing::Values(emptiness_case{"", true}, emptiness_case{"   ", true},
                                         emptiness_case{"\t", false}, emptiness_case{" a", false},
                                         emptiness_case{"a ", false},
                                         emptiness_case{" \n ", false}));

}  // namespace
