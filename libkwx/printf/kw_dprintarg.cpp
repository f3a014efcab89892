#include "libkwx/printf/kw_writer.h"

// Takes the argument of one conversion from the cursor and writes it; the terminator, the only
// other character that reaches here, writes nothing.
int kw_dprintarg(int fd, int arg, va_list *ap) {
  switch (arg) {
    case 'c':
      return kw_write_char(fd, static_cast<char>(va_arg(*ap, int)));
    case 's':
      return kw_write_str(fd, va_arg(*ap, const char *));
    case 'p':
      return kw_dprintptr(fd, va_arg(*ap, void *));
    case 'd':
    case 'i':
      return kw_dprintl_base(fd, va_arg(*ap, int), kw_decimal_digits);
    case 'u':
      return kw_dprintul(fd, va_arg(*ap, unsigned int));
    case 'x':
      return kw_dprintx(fd, va_arg(*ap, unsigned int));
    case 'X':
      return kw_dprint_upperx(fd, va_arg(*ap, unsigned int));
    case '%':
      return kw_write_char(fd, '%');
#ifndef KWX_OBJECT_BUILD
    case 'S':
      return kw_dprintstrtab(fd, va_arg(*ap, char **));
#endif
    default:
      return 0;
  }
}
