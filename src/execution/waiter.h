// Waits for the children a line started and records their status.
#pragma once

#include <sys/types.h>

struct t_data;

// Waits for every started child in list order; each one's status overwrites the last.
void kw_cmds_waiter(t_data &data);
// Waits for the child pid to end and gives its status word; none when it cannot be waited for.
// A child that stops waits for nobody: once Ctrl-C or Ctrl-\ was passed on, one that stops is
// continued, so that it can end; one that Ctrl-Z stops is continued at once.
bool kw_wait_child(pid_t pid, int &status);
