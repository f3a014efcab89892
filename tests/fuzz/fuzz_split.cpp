// Splitting into pipeline pieces and words, and quote removal, against their rules; quote
// removal never makes a word longer, and the parser's words in one walk are the same.
#include "fuzz_support.h"
#include "line_rules.h"
#include "utils/quote.h"

namespace {

void check_words(std::string_view piece);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *bytes, std::size_t size) {
  const std::string line = fuzz::line_of(bytes, size);
  const std::vector<int> states = rules::quote_states(line);
  // The step grows with n, 0 to 8 one by one, then 10, 12, 14, 16, 19, so a long line takes few
  // calls.
  for (std::size_t n = 0; n <= line.size(); n += 1 + n / 8)
    fuzz::check(kw_is_in_quote(line, n) == states[n], "the quote state follows the rules");
  // The loop can step over the end: with 9 characters, n goes from 8 to 10.
  fuzz::check(kw_is_in_quote(line, line.size()) == states[line.size()],
              "the end position has the state of the quote left open");
  const std::vector<std::string> pieces = kw_split_quoted(line, '|');
  fuzz::check(pieces == rules::split(line, '|'), "the pieces follow the rules");
  for (const std::string &piece : pieces) check_words(piece);
  return 0;
}

namespace {

void check_words(std::string_view piece) {
  std::vector<std::string> words = kw_split_quoted(piece, ' ');
  fuzz::check(words == rules::split(piece, ' '), "the words follow the rules");
  for (std::string &word : words) {
    const std::size_t written = word.size();
    const std::string expected = rules::remove_quotes(word);
    kw_quote_remover(word);
    fuzz::check(word == expected, "quote removal follows the rules");
    fuzz::check(word.size() <= written, "quote removal never grows a word");
  }
  fuzz::check(kw_unquoted_words(piece) == words, "the unquoted words are the words unquoted");
}

}  // namespace
