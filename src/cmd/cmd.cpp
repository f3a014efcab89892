/*
 * Choosing lends a descriptor without giving up ownership; closing resets both owners of a side.
 */
#include "cmd/cmd.h"

int t_fd_pair::chosen(int own) const {
  if (redirected) return redirected.get();
  return piped ? piped.get() : own;
}

void t_fd_pair::kw_closer() {
  redirected.reset();
  piped.reset();
}

void kw_close_descriptors(t_cmd &cmd) {
  cmd.fd_in.kw_closer();
  cmd.fd_out.kw_closer();
}
