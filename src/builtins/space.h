// The white space that echo skips before a word and exit skips before a number.
#pragma once

inline bool kw_isspace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
