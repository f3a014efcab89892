#include "utils/quote.h"

#include <utility>

int kw_is_in_quote(std::string_view str, std::size_t n) {
  t_quote_walk walk;
  for (std::size_t i = 0; i < n; ++i) walk.next(str[i]);
  return n < str.size() ? walk.next(str[n]) : walk.open();
}

std::vector<std::string> kw_split_quoted(std::string_view s, char c) {
  std::vector<std::string> pieces;
  kw_each_quoted_piece(s, c, [&pieces](std::string_view piece) { pieces.emplace_back(piece); });
  return pieces;
}

std::vector<std::string> kw_unquoted_words(std::string_view s) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t special = kw_find_any(s, i, ' ', '\'', '"');
    if (special > i) {
      word.append(s.substr(i, special - i));
      in_word = true;
    }
    i = special;
    if (i == s.size()) break;
    if (s[i] == ' ') {
      if (in_word) words.push_back(std::exchange(word, {}));
      in_word = false;
      ++i;
      continue;
    }
    in_word = true;
    const std::size_t closing = s.find(s[i], i + 1);
    if (closing == std::string_view::npos) {
      word.append(s.substr(i));  // a quote left open stays, with the rest of the text
      break;
    }
    word.append(s.substr(i + 1, closing - i - 1));
    i = closing + 1;
  }
  if (in_word) words.push_back(std::move(word));
  return words;
}

// Each quote is removed with the one that closes it; what stands between two quotes, and
// between a closing quote and the next opening one, moves down as one stretch. A quote that is
// never closed stays, with all that follows it. A word without quotes is not written to.
void kw_quote_remover(std::string &str) {
  t_kept_front kept(str);
  std::size_t i = 0;
  while (i < str.size()) {
    const std::size_t quote = kw_find_any(str, i, '\'', '"');
    kept.keep(i, quote);
    if (quote == str.size()) break;
    const std::size_t closing = str.find(str[quote], quote + 1);
    if (closing == std::string::npos) {
      kept.keep(quote, str.size());
      break;
    }
    kept.keep(quote + 1, closing);
    i = closing + 1;
  }
  kept.finish();
}

bool kw_str_is_empty(std::string_view str) {
  return str.find_first_not_of(' ') == std::string_view::npos;
}
