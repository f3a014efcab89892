#include "libkwx/printf/kw_printf.h"

// Formats to standard output.
int kw_printf(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  int written = kw_vdprintf(1, format, ap);
  va_end(ap);
  return written;
}

// Formats to any descriptor.
int kw_dprintf(int fd, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  int written = kw_vdprintf(fd, format, ap);
  va_end(ap);
  return written;
}
