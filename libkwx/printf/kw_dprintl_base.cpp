#include "libkwx/printf/kw_writer.h"

// Writes a signed n in the base: '-' and then the magnitude, taken in unsigned arithmetic so that
// the most negative value prints too. The '-' goes out before the alphabet is checked.
int kw_dprintl_base(int fd, int64_t n, const char *base) {
  if (!base) return -1;
  int total = 0;
  uint64_t magnitude = static_cast<uint64_t>(n);
  if (n < 0) {
    total += kw_write_char(fd, '-');
    magnitude = 0 - magnitude;
  }
  total += kw_dprintul_base(fd, magnitude, base);
  if (total < 1) return -1;
  return total;
}
