#include "execution/waiter.h"

#include <sys/wait.h>

#include <csignal>

#include "data/data.h"

void kw_cmds_waiter(t_data &data) {
  for (const t_cmd &cmd : data.cmds) {
    if (cmd.own_cmd || cmd.pid <= 0) continue;
    int status = 0;
    if (waitpid(cmd.pid, &status, 0) == -1) continue;
    if (WIFSIGNALED(status))
      data.exit_code = WTERMSIG(status) == SIGKILL ? 131 : 130;
    else
      data.exit_code = WEXITSTATUS(status);
  }
  data.child_pid = 0;
}
