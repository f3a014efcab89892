/* What a program that links the ten formatted-output objects supplies to them besides the byte
 * writer kw_putchar_fd, which each program defines its own way: the string writer on top of it,
 * the character and length helpers, and the lower-case hexadecimal writer. Plain C, included
 * once by each such program. */
#ifndef VORN_TESTS_OBJECT_SUPPORT_H
#define VORN_TESTS_OBJECT_SUPPORT_H

/* Needs libkwx/printf/kw_printf.h, included before it with KWX_OBJECT_BUILD defined. */
#include <stddef.h>

int kw_putstr_fd(int fd, const char *str) {
  int written = 0;
  if (!str) str = "(null)";
  while (str[written]) written += kw_putchar_fd(fd, str[written]);
  return written;
}

int kw_isdigit(int c) {
  return c >= '0' && c <= '9';
}

size_t kw_strlen(const char *s) {
  size_t len = 0;
  while (s && s[len]) len++;
  return len;
}

int kw_dprintx(int fd, unsigned int n) {
  return kw_dprintul_base(fd, n, "0123456789abcdef");
}

#endif
