#include "libkwx/printf/kw_writer.h"

// Writes the directive at flag; its digits have no effect.
int kw_dprintflag(int fd, const char *flag, va_list *ap) {
  if (kw_skipflag(flag) == 0) return -1;
  const char *conversion = flag + 1;
  while (kw_isdigit(*conversion)) ++conversion;
  return kw_dprintarg(fd, *conversion, ap);
}
