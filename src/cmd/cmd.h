// One command of a pipeline and the descriptors it owns.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "utils/unique_fd.h"

// One side of a command, its input or its output: what its redirections left there and the end
// of the pipe to its neighbour, each owned. Neither ever holds 0, 1 or 2: with neither, the
// command uses the shell's own.
struct t_fd_pair {
  t_unique_fd redirected;  // the last redirection of this side, once opened
  t_unique_fd piped;

  // The descriptor the command uses: its redirection, else its pipe, else own.
  int chosen(int own) const;
  // Closes both; a second call closes nothing.
  void kw_closer();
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

// Closes both sides of cmd.
void kw_close_descriptors(t_cmd &cmd);
