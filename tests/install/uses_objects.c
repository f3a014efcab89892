/* A C program linked with the ten installed formatted-output objects alone. It includes the
 * installed header and supplies what the objects leave to their linking program: the writers
 * (here straight to the descriptor), kw_isdigit, kw_strlen and the lower-case hexadecimal. */
#define KWX_OBJECT_BUILD
#include <stdarg.h>
#include <unistd.h>

#include "libkwx/printf/kw_printf.h"

int kw_putchar_fd(int fd, char c) {
  return (int)write(fd, &c, 1);
}

int kw_putstr_fd(int fd, const char *str) {
  int written = 0;
  while (str[written]) written += kw_putchar_fd(fd, str[written]);
  return written;
}

int kw_isdigit(int c) {
  return c >= '0' && c <= '9';
}

size_t kw_strlen(const char *s) {
  size_t len = 0;
  while (s[len]) len++;
  return len;
}

int kw_dprintx(int fd, unsigned int n) {
  return kw_dprintul_base(fd, n, "0123456789abcdef");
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
