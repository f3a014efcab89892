#include "redirection/heredoc.h"

volatile sig_atomic_t *kw_get_heredoc() {
  static volatile sig_atomic_t heredoc_fd = -1;
  return &heredoc_fd;
}
