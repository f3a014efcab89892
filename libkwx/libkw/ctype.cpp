#include "libkwx/libkw/libkw.h"

// Character tests of the plain ASCII sets; bytes from 0x80 arrive negative and never match.

int kw_isdigit(int c) {
  return c >= '0' && c <= '9';
}

int kw_isalnum(int c) {
  return kw_isdigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
