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

static int kw_format(int fd, const char *format, va_list *cursor) {
  int total = 0;
  const char *p = format;
  while (*p) {
    int spec_len = kw_skipflag(p);
    if (spec_len == -1) break;  // a lone '%' before the terminator writes nothing
    if (spec_len == 0) {
      int written = kw_dprintseg(fd, p);
      total += written;
      p += written;
      continue;
    }
    int written = kw_dprintflag(fd, p, cursor);
    if (written == -1) return -1;
    total += written;
    const char *conversion = p + spec_len - 1;
    if (!*conversion) break;  // "%12" at the end: the terminator stood in for the conversion
    p = conversion + 1;
  }
  return total;
}

// Writes the run of ordinary bytes at str, up to the terminator or the next specification.
static int kw_dprintseg(int fd, const char *str) {
  int written = 0;
  do {
    written += kw_write_char(fd, str[written]);
  } while (str[written] && kw_skipflag(str + written) == 0);
  return written;
}
