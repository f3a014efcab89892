// The link from one command of a pipeline to the next.
#pragma once

#include <string>
#include <vector>

struct t_cmd;

// A system call that failed, and why.
struct t_failure {
  const char *call = nullptr;
  int error = 0;
};

// Makes a pipe from cmd to next, its ends held beside their redirections, which the start of
// either command prefers. 0, or the error number when it cannot be made.
int kw_link(t_cmd &cmd, t_cmd &next);
// Gives next, through the pipe from cmd, the whole output of a built-in that ran before it started:
// in the pipe when it fits there, so that no limit on file size cuts it, else in an in-memory file
// put in the pipe's place. Neither waits for a reader. False, with the failed call, when the output
// could not be handed on whole.
bool kw_hand_on(const std::vector<std::string> &pieces, const t_cmd &cmd, t_cmd &next,
                t_failure &failure);
