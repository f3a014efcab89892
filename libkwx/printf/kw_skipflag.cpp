#include "libkwx/printf/kw_writer.h"

// Length of the directive at str ('%', digits, conversion character); 0 when str starts
// none, -1 for a '%' directly before the terminator.
int kw_skipflag(const char *str) {
  if (str[0] != '%') return 0;
  if (str[1] == '\0') return -1;
  int digits = 0;
  while (kw_isdigit(str[1 + digits])) ++digits;
  if (!kw_isarg(str[1 + digits])) return 0;
  return 1 + digits + 1;
}
