// What a program that links the ten formatted-output objects supplies to them: the writers,
// descriptor first and giving their counts, the character and string helpers, the lowercase
// hexadecimal writer and the front end.
#include <unistd.h>

#include "libkwx/printf/kw_printf.h"

extern "C" {

int kw_putchar_fd(int fd, char c) {
  [[maybe_unused]] ssize_t ignored = write(fd, &c, 1);
  return 1;
}

int kw_putstr_fd(int fd, const char *str) {
  if (!str) str = "(null)";
  int written = 0;
  while (str[written]) written += kw_putchar_fd(fd, str[written]);
  return written;
}

int kw_isdigit(int c) {
  return c >= '0' && c <= '9';
}

size_t kw_strlen(const char *s) {
  size_t len = 0;
  while (s && s[len]) ++len;
  return len;
}

int kw_dprintx(int fd, unsigned int n) {
  return kw_dprintul_base(fd, n, "0123456789abcdef");
}

int kw_dprintf(int fd, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  const int written = kw_vdprintf(fd, format, ap);
  va_end(ap);
  return written;
}

}  // extern "C"
