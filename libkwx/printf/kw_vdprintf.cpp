#include "libkwx/printf/kw_writer.h"

static int kw_format(int fd, const char *format, va_list *cursor);
static int kw_dprintseg(int fd, const char *str);

// The engine: ordinary bytes and conversions in format order, one write per byte, nothing
// allocated. Gives the number of bytes written, or -1 for a null format or a failed conversion.
int kw_vdprintf(int fd, const char *format, va_list ap) {
  if (!format) return -1;
  // A va_list parameter may be an array type that decays to a pointer, so its address is not a
  // cursor the conversions can share: walk a copy instead.
  va_list cursor;
  va_copy(cursor, ap);
  int total = kw_format(fd, format, &cursor);
  va_end(cursor);
  return total;
}

// Ordinary runs and directives in turn; a directive cut off by the terminator ends the walk
// there, never past it.
static int kw_format(int fd, const char *format, va_list *cursor) {
  int total = 0;
  const char *p = format;
  while (*p) {
    int directive_len = kw_skipflag(p);
    if (directive_len == -1) break;  // a lone '%' before the terminator writes nothing
    if (directive_len == 0) {
      int written = kw_dprintseg(fd, p);
      total += written;
      p += written;
      continue;
    }
    int written = kw_dprintflag(fd, p, cursor);
    if (written == -1) return -1;
    total += written;
    const char *conversion = p + directive_len - 1;
    if (!*conversion) break;  // "%12" at the end: the terminator stood in for the conversion
    p = conversion + 1;
  }
  return total;
}

// Writes the run of ordinary bytes at str, up to the terminator or the next directive.
static int kw_dprintseg(int fd, const char *str) {
  int len = 0;
  do {
    kw_write_char(fd, str[len]);
    ++len;
  } while (str[len] && kw_skipflag(str + len) == 0);
  return len;
}
