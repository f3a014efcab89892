#include "execution/waiter.h"

#include <sys/wait.h>

#include <cerrno>
#include <csignal>

#include "data/data.h"
#include "directory/directory.h"
#include "execution/running.h"

void kw_cmds_waiter(t_data &data) {
  for (const t_cmd &cmd : data.cmds) {
    if (cmd.own_cmd || cmd.pid <= 0) continue;
    int status = 0;
    if (!kw_wait_child(cmd.pid, status)) continue;
    if (WIFSIGNALED(status))
      data.exit_code = WTERMSIG(status) == SIGKILL ? 131 : 130;
    else
      data.exit_code = WEXITSTATUS(status);
  }
  data.child_pid = 0;
  kw_children_waited();
}

// A stop before any key is left alone: the key, when it comes, continues the child itself. Ctrl-Z
// stops the line's programs, which nothing could take up later: they go on at once, all of them,
// for one left stopped may hold up the one waited for.
bool kw_wait_child(pid_t pid, int &status) {
  kw_directory_aged();
  while (true) {
    // Ctrl-C interrupts the wait: the child it signalled is waited for on.
    if (waitpid(pid, &status, WUNTRACED) == -1) {
      if (errno == EINTR) continue;
      return false;
    }
    if (!WIFSTOPPED(status)) {
      kw_child_waited(pid);
      return true;
    }
    if (kw_children_signalled() || WSTOPSIG(status) == SIGTSTP) kw_continue_children();
  }
}
