#include "libkwx/printf/kw_writer.h"

// Writes an address as "0x" and lowercase hexadecimal without leading zeros; null is "(nil)".
int kw_dprintptr(int fd, void *ptr) {
  if (!ptr) return kw_write_str(fd, "(nil)");
  kw_write_str(fd, "0x");
  return kw_dprintul_base(fd, reinterpret_cast<uintptr_t>(ptr), kw_lower_hex_digits) + 2;
}
