#include <unistd.h>

#include "libkwx/printf/kw_printf.h"

// One write of one byte. The result of write is deliberately not examined: the count reports
// what was attempted, and nothing here may touch errno handling or allocate.
int kw_putchar_fd_p(int fd, char c) {
  [[maybe_unused]] ssize_t ignored = write(fd, &c, 1);
  return 1;
}
