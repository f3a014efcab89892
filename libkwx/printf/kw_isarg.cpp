#include "libkwx/printf/kw_writer.h"

// Is c a conversion character? The terminator counts as one, so that a directive cut off by
// the end of the format is still recognised and ends the formatting.
int kw_isarg(int c) {
  if (c == 0) return 1;
  for (const char *member = kw_conversion_set; *member; ++member)
    if (c == *member) return 1;
  return 0;
}
