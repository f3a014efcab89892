#include <stdlib.h>

#include "libkwx/libkw/libkw.h"

static int kw_isspace(char c);
static size_t kw_nb_digit(int n);

// Decimal text to int. Overflow is not detected: the value wraps around in 32 bits, which is
// why it is accumulated unsigned.
int kw_atoi(const char *nptr) {
  while (kw_isspace(*nptr)) ++nptr;
  unsigned int sign = 1;
  if (*nptr == '+' || *nptr == '-') {
    if (*nptr == '-') sign = -1u;
    ++nptr;
  }
  unsigned int value = 0;
  for (; kw_isdigit(*nptr); ++nptr) value = value * 10 + static_cast<unsigned int>(*nptr - '0');
  return static_cast<int>(value * sign);
}

// Decimal text of n as a new string.
char *kw_itoa(int n) {
  size_t positions = kw_nb_digit(n);
  char *text = static_cast<char *>(malloc(positions + 1));
  if (!text) return nullptr;
  text[positions] = '\0';
  unsigned int magnitude = static_cast<unsigned int>(n);
  if (n < 0) {
    text[0] = '-';
    magnitude = 0 - magnitude;
  }
  size_t i = positions;
  do {
    text[--i] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  return text;
}

static int kw_isspace(char c) {
  return c == ' ' || c == '\f' || c == '\v' || c == '\t' || c == '\r' || c == '\n';
}

// Digits of n, plus one for the sign of a negative n.
static size_t kw_nb_digit(int n) {
  size_t positions = n < 0 ? 2 : 1;
  while (n / 10 != 0) {
    n /= 10;
    ++positions;
  }
  return positions;
}
