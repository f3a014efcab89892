// The one shell state record, shared with the signal handlers.
#pragma once

#include <csignal>
#include <vector>

#include "cmd/cmd.h"
#include "env/env.h"

struct t_data {
  t_env_store env;
  std::vector<t_cmd> cmds;  // the commands of the current line; empty between lines
  int exit_code = 0;
  // The most recently started child: 0 none, -1 a failed start, above 1 may be running.
  volatile sig_atomic_t child_pid = 0;
};

t_data &kw_get_data();
