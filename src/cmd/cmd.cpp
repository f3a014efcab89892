/*
 * Keeps one owner for each descriptor a pair holds: -1 marks an empty slot, and a move leaves -1
 * in the source so that its destructor closes nothing.
 */
#include "cmd/cmd.h"

#include <unistd.h>

#include <utility>

namespace {

void close_owned(int fd) {
  if (fd > 2) close(fd);
}

}  // namespace

t_fd_pair::t_fd_pair(t_fd_pair &&other) noexcept
    : slot_{std::exchange(other.slot_[0], -1), std::exchange(other.slot_[1], -1)} {}

t_fd_pair &t_fd_pair::operator=(t_fd_pair &&other) noexcept {
  // Without this test a self-move would close the pair's own descriptors and lose them.
  if (this != &other) {
    kw_closer();
    slot_[0] = std::exchange(other.slot_[0], -1);
    slot_[1] = std::exchange(other.slot_[1], -1);
  }
  return *this;
}

void t_fd_pair::kw_add_fd(int fd) {
  if (slot_[0] == -1) {
    slot_[0] = fd;
    return;
  }
  close_owned(slot_[1]);
  slot_[1] = fd;
}

void t_fd_pair::kw_closer() {
  close_owned(slot_[0]);
  close_owned(slot_[1]);
  slot_[0] = -1;
  slot_[1] = -1;
}

void t_fd_pair::set_used(int fd) {
  close_owned(slot_[0]);
  slot_[0] = fd;
}
