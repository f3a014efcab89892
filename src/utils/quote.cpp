#include "utils/quote.h"

#include <algorithm>

namespace {
bool is_quote(char c);
std::size_t unclosed_quote_start(std::string_view str);
}  // namespace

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

// Before a quote left open, every unquoted quote character belongs to a matched pair, so the
// pairs go in one pass and the open quote, with all that follows it, stays as it is. Most
// words hold no quote at all and are left at once.
void kw_quote_remover(std::string &str) {
  if (std::none_of(str.begin(), str.end(), is_quote)) return;
  const std::size_t keep_from = std::min(unclosed_quote_start(str), str.size());
  t_quote_walk walk;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < keep_from; ++i) {
    if (walk.next(str[i]) == 0 && is_quote(str[i])) continue;
    str[kept++] = str[i];
  }
  str.erase(kept, keep_from - kept);
}

bool kw_str_is_empty(std::string_view str) {
  return str.find_first_not_of(' ') == std::string_view::npos;
}

namespace {

bool is_quote(char c) {
  return c == '\'' || c == '"';
}

// Where the quote still open at the end of str was opened; npos when every quote is closed.
std::size_t unclosed_quote_start(std::string_view str) {
  t_quote_walk walk;
  std::size_t opened_at = std::string_view::npos;
  for (std::size_t i = 0; i < str.size(); ++i) {
    const bool was_open = walk.open() != 0;
    walk.next(str[i]);
    if (!was_open && walk.open() != 0) opened_at = i;
  }
  return walk.open() == 0 ? std::string_view::npos : opened_at;
}

}  // namespace
