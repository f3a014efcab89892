#include "libkwx/printf/kw_printf.h"

// Writes str one byte at a time; a null str is written as "(null)".
int kw_putstr_fd_p(int fd, const char *str) {
  if (!str) str = "(null)";
  int written = 0;
  while (str[written]) written += kw_putchar_fd_p(fd, str[written]);
  return written;
}
