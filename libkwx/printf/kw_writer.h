// The two writers and the conversion set of the formatted-output units. The same sources build
// the library linked into the shell and the stand-alone objects, whose linking program supplies
// its own writers and knows no string-table conversion.
#ifndef LIBKWX_PRINTF_KW_WRITER_H
#define LIBKWX_PRINTF_KW_WRITER_H

#include "libkwx/printf/kw_printf.h"

#ifdef KWX_OBJECT_BUILD

static inline int kw_write_char(int fd, char c) {
  return kw_putchar_fd(fd, c);
}
static inline int kw_write_str(int fd, const char *str) {
  return kw_putstr_fd(fd, str);
}
static constexpr char kw_conversion_set[] = "cspdiuxX%";

#else

#include "libkwx/libkw/libkw.h"

static inline int kw_write_char(int fd, char c) {
  return kw_putchar_fd_p(fd, c);
}
static inline int kw_write_str(int fd, const char *str) {
  return kw_putstr_fd_p(fd, str);
}
static constexpr char kw_conversion_set[] = "cspdiuxX%S";

#endif

static constexpr char kw_decimal_digits[] = "0123456789";
static constexpr char kw_lower_hex_digits[] = "0123456789abcdef";
static constexpr char kw_upper_hex_digits[] = "0123456789ABCDEF";

#endif
