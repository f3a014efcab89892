#include "libkwx/printf/kw_writer.h"

// Writes each string of a table on a line of its own; a null table writes nothing.
int kw_dprintstrtab(int fd, char **tab) {
  if (!tab) return 0;
  int total = 0;
  for (char **entry = tab; *entry; ++entry) {
    total += kw_write_str(fd, *entry);
    total += kw_write_char(fd, '\n');
  }
  return total;
}
