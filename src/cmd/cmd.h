// One command of a pipeline and the descriptor pairs it owns.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "utils/unique_fd.h"

// Two descriptor slots: slot 0 is what the command uses, slot 1 a spare that is only closed.
// The pair owns every descriptor above 2 it holds; 0, 1 and 2 are never closed through it.
class t_fd_pair {
 public:
  // Fills slot 0 when it is empty, else slot 1: a redirection already in slot 0 wins.
  void kw_add_fd(int fd);
  // Closes what the pair owns and empties both slots; a second call closes nothing.
  void kw_closer();
  // Stores a redirection's descriptor in slot 0, closing the one an earlier redirection left.
  void set_used(int fd);

  int used() const { return slot_[0].get(); }
  int spare() const { return slot_[1].get(); }

 private:
  t_unique_fd slot_[2];
};

struct t_cmd {
  t_fd_pair fd_in;
  t_fd_pair fd_out;
  pid_t pid = 0;  // 0: never started; -1: the start failed
  // Null exactly when the command has no words; for a built-in, its name.
  std::optional<std::string> executable;
  std::vector<std::string> args;
  bool own_cmd = false;
  // A redirection failed: the command never runs, but keeps its place in the pipeline, reading
  // and writing nothing.
  bool dropped = false;
};
