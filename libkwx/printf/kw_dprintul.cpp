#include "libkwx/printf/kw_writer.h"

// Writes n in decimal.
int kw_dprintul(int fd, uint64_t n) {
  return kw_dprintul_base(fd, n, kw_decimal_digits);
}
