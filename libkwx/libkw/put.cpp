#include <unistd.h>

#include "libkwx/libkw/libkw.h"

// The unformatted writers: one write per byte and nothing buffered, so that their bytes reach
// the descriptor at once and in order with every other writer. kw_putchar_fd also runs in a
// signal handler; the results of write are not examined.

void kw_putchar_fd(char c, int fd) {
  [[maybe_unused]] ssize_t ignored = write(fd, &c, 1);
}

void kw_putstr_fd(const char *s, int fd) {
  if (!s) return;
  for (; *s; ++s) kw_putchar_fd(*s, fd);
}

void kw_putendl_fd(const char *s, int fd) {
  if (!s) return;
  kw_putstr_fd(s, fd);
  kw_putchar_fd('\n', fd);
}
