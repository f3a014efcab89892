#include "cmd/cmd.h"

void t_fd_pair::kw_add_fd(int fd) {
  slot_[slot_[0] ? 1 : 0].reset(fd);
}

void t_fd_pair::kw_closer() {
  slot_[0].reset();
  slot_[1].reset();
}

void t_fd_pair::set_used(int fd) {
  slot_[0].reset(fd);
}
