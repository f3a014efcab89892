#include "utils/quote.h"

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

// Each quote is removed with the one that closes it, and what stands between them moves down
// as one stretch. A quote that is never closed stays, with all that follows it.
void kw_quote_remover(std::string &str) {
  std::size_t kept = 0;
  std::size_t i = 0;
  while (i < str.size()) {
    if (!kw_is_quote(str[i])) {
      str[kept++] = str[i++];
      continue;
    }
    const std::size_t closing = str.find(str[i], i + 1);
    const std::size_t from = closing == std::string::npos ? i : i + 1;
    const std::size_t to = closing == std::string::npos ? str.size() : closing;
    std::char_traits<char>::move(str.data() + kept, str.data() + from, to - from);
    kept += to - from;
    i = closing == std::string::npos ? str.size() : closing + 1;
  }
  str.resize(kept);
}

bool kw_str_is_empty(std::string_view str) {
  return str.find_first_not_of(' ') == std::string_view::npos;
}
