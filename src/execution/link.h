// The link from one command of a pipeline to the next.
#pragma once

#include <string>
#include <vector>

struct t_cmd;

struct t_link {
  int read_end = -1;
  int write_end = -1;
};

// A system call that failed, and why.
struct t_failure {
  const char *call = nullptr;
  int error = 0;
};

// Makes a pipe from cmd to next. Its ends go in through kw_add_fd, so a redirection already in
// slot 0 keeps precedence. 0, or the error number when it cannot be made.
int kw_link(t_cmd &cmd, t_cmd &next, t_link &link);
// Gives next, through link, the whole output of a built-in that ran before it started: in the
// pipe when it fits there, so that no limit on file size cuts it, else in an in-memory file put
// in the pipe's place. Neither waits for a reader. False, with the failed call, when the output
// could not be handed on whole.
bool kw_hand_on(const std::vector<std::string> &pieces, const t_link &link, t_cmd &next,
                t_failure &failure);
