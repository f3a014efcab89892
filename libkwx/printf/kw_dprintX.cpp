#include "libkwx/printf/kw_writer.h"

// Writes n in uppercase hexadecimal.
int kw_dprint_upperx(int fd, unsigned int n) {
  return kw_dprintul_base(fd, n, kw_upper_hex_digits);
}
