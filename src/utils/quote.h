// The quote state and the quote-aware text functions every stage of the line shares.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "utils/find_any.h"

// The two characters that open and close quotes.
inline bool kw_is_quote(char c) {
  return c == '\'' || c == '"';
}

// Walks a text forward and gives the quote state of each position: 0 outside quotes,
// 1 inside single quotes, 2 inside double quotes; an opening or closing quote is 0.
class t_quote_walk {
 public:
  // The state of the next position, whose character is c; the walk moves past it. Inline:
  // every stage of the line calls it once per byte.
  int next(char c) {
    if (open_ == 0) {
      if (kw_is_quote(c)) open_ = c;
      return 0;
    }
    if (c == open_) {
      open_ = 0;
      return 0;
    }
    return open();
  }
  // The state of the position the walk stands on when that is the end of the text.
  int open() const { return open_ == '\'' ? 1 : open_ == '"' ? 2 : 0; }

 private:
  char open_ = 0;
};

// The state of position n of str (n up to the length of str), walking from position 0.
int kw_is_in_quote(std::string_view str, std::size_t n);
// Calls each(piece) with a view of every piece of s between the occurrences of c (not a quote
// character) outside quotes, in order; no empty pieces. A quoted stretch is passed over at
// once: nothing in it can separate.
template <typename t_each>
void kw_each_quoted_piece(std::string_view s, char c, t_each &&each) {
  std::size_t start = 0;
  std::size_t i = kw_find_any(s, 0, c, '\'', '"');
  while (i < s.size()) {
    if (kw_is_quote(s[i])) {
      const std::size_t closing = s.find(s[i], i + 1);  // a quote left open runs to the end
      i = closing == std::string_view::npos ? s.size() : closing + 1;
    } else {
      if (i > start) each(s.substr(start, i - start));
      start = ++i;
    }
    i = kw_find_any(s, i, c, '\'', '"');
  }
  if (s.size() > start) each(s.substr(start));
}
// What an in-place removal keeps of a string: stretches moved down, in order, to its front.
class t_kept_front {
 public:
  explicit t_kept_front(std::string &str) : str_(str) {}
  // Moves the stretch [from, to), which lies at or after what is kept so far, to its end.
  void keep(std::size_t from, std::size_t to) {
    if (from != kept_)
      std::char_traits<char>::move(str_.data() + kept_, str_.data() + from, to - from);
    kept_ += to - from;
  }
  // Cuts the string to what was kept.
  void finish() { str_.resize(kept_); }

 private:
  std::string &str_;
  std::size_t kept_ = 0;
};

// The pieces of s between the occurrences of c outside quotes; no empty pieces.
std::vector<std::string> kw_split_quoted(std::string_view s, char c);
// The pieces of s between unquoted spaces, as kw_split_quoted gives them, each without the
// quote characters that open and close quotes, as kw_quote_remover leaves it: in one walk.
std::vector<std::string> kw_unquoted_words(std::string_view s);
// Deletes the quote characters that open and close quotes, in place.
void kw_quote_remover(std::string &str);
// True when str holds nothing but spaces (character 32), or nothing at all.
bool kw_str_is_empty(std::string_view str);
