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

// What an operator does with its target.
enum class t_redirect_op { heredoc, input, truncate, append };

// A redirection as the line writes it: its operator and its target word without quotes.
struct t_redirect {
  t_redirect_op op;
  std::string target;
};

// The parser gives the words and the redirections; preparing the line opens, reads and looks up
// the rest.
struct t_cmd {
  std::vector<std::string> args;
  std::vector<t_redirect> redirects;  // in the line's order
  t_fd_pair fd_in;
  t_fd_pair fd_out;
  pid_t pid = 0;  // 0: never started; -1: the start failed
  // Set once found; for a built-in, its name. Null for a command without words or dropped.
  std::optional<std::string> executable;
  bool own_cmd = false;
  // A redirection failed: the command never runs, but keeps its place in the pipeline, reading
  // and writing nothing.
  bool dropped = false;
};

// Closes both sides of cmd.
void kw_close_descriptors(t_cmd &cmd);
