/* A C program linked with the ten installed formatted-output objects alone. It includes the
 * installed header and supplies what the objects leave to their linking program: a byte writer
 * straight to the descriptor, and the rest from the suite's object_support.h. */
#define KWX_OBJECT_BUILD
#include <stdarg.h>
#include <unistd.h>

#include "libkwx/printf/kw_printf.h"
#include "object_support.h"

int kw_putchar_fd(int fd, char c) {
  return (int)write(fd, &c, 1);
}

static int print(const char *format, ...) {
  va_list ap;
  int written;
  va_start(ap, format);
  written = kw_vdprintf(1, format, ap);
  va_end(ap);
  return written;
}

int main(void) {
  int written = print("%s %d %u %x %X %c %p %%\n", "text", -42, 42u, 255u, 255u, 'c', (void *)0);
  return written == 28 ? 0 : 1;
}
