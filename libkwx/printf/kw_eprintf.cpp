#include "libkwx/printf/kw_printf.h"

// Formats to standard error, where the shell's own messages go.
int kw_eprintf(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  int written = kw_vdprintf(2, format, ap);
  va_end(ap);
  return written;
}
