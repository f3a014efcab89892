#include "libkwx/printf/kw_writer.h"

// Writes n in lowercase hexadecimal.
int kw_dprintx(int fd, unsigned int n) {
  return kw_dprintul_base(fd, n, kw_lower_hex_digits);
}
