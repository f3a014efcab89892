// What a program that links the ten formatted-output objects supplies to them: the writers,
// descriptor first and giving their counts, the character and string helpers, the lowercase
// hexadecimal writer and the front end.
#include <unistd.h>

#include "libkwx/printf/kw_printf.h"

extern "C" {

#include "tests/objects/object_support.h"

int kw_putchar_fd(int fd, char c) {
  [[maybe_unused]] ssize_t ignored = write(fd, &c, 1);
  return 1;
}

int kw_dprintf(int fd, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  const int written = kw_vdprintf(fd, format, ap);
  va_end(ap);
  return written;
}

}  // extern "C"
