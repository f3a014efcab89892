// The white space that echo skips before a word and exit skips before a number.
#pragma once

#include <cstddef>
#include <string_view>

inline bool kw_isspace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

inline std::string_view skip_leading_space(std::string_view word) {
  std::size_t start = 0;
  while (start < word.size() && kw_isspace(word[start])) ++start;
  return word.substr(start);
}
