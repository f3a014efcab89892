#include "execution/execution.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <new>

#include "cmd/cmd.h"
#include "data/data.h"
#include "execution/own_cmd.h"
#include "execution/spawn.h"

namespace {

// The read end of the link to the next command; rewound when a built-in wrote into it.
struct t_link {
  int read_end = -1;
  bool in_memory = false;
};

bool kw_link(t_cmd &cmd, t_cmd &next, t_link &link);
int kw_cmd_executor(t_data &data, t_cmd &cmd);
void kw_close_unstarted(t_data &data);

}  // namespace

int kw_cmds_executor(t_data &data) {
  try {
    for (std::size_t i = 0; i < data.cmds.size(); ++i) {
      t_cmd &cmd = data.cmds[i];
      t_link link;
      if (i + 1 < data.cmds.size() && !kw_link(cmd, data.cmds[i + 1], link)) return 1;
      if (kw_cmd_executor(data, cmd) != 0) return 1;
      // The next command reads what the built-in wrote from its start.
      if (link.in_memory) lseek(link.read_end, 0, SEEK_SET);
    }
  } catch (const std::bad_alloc &) {
    kw_close_unstarted(data);
    throw;
  }
  return 0;
}

namespace {

// A built-in runs to its end before the next command starts, so it writes into an in-memory
// file: a pipe would block it once full. Pipe ends go in through kw_add_fd, so a redirection
// already in slot 0 keeps precedence. False when the link cannot be made.
bool kw_link(t_cmd &cmd, t_cmd &next, t_link &link) {
  int ends[2];
  if (cmd.own_cmd) {
    ends[1] = memfd_create("pipeline", MFD_CLOEXEC);
    if (ends[1] == -1) return false;
    ends[0] = fcntl(ends[1], F_DUPFD_CLOEXEC, 0);
    if (ends[0] == -1) {
      close(ends[1]);
      return false;
    }
    link.in_memory = true;
  } else if (pipe2(ends, O_CLOEXEC) == -1) {
    return false;
  }
  link.read_end = ends[0];
  cmd.fd_out.kw_add_fd(ends[1]);
  next.fd_in.kw_add_fd(ends[0]);
  return true;
}

// Runs a built-in or starts a program; 1 when the shell must stop.
int kw_cmd_executor(t_data &data, t_cmd &cmd) {
  const bool stop = cmd.own_cmd ? kw_own_cmd(data, cmd) == -1 : kw_executor(data, cmd);
  cmd.fd_in.kw_closer();
  cmd.fd_out.kw_closer();
  return stop ? 1 : 0;
}

// The line is dropped where it stands, and what it started is waited for: the pipe ends of the
// commands that did not start are closed first, or a program writing into a full pipe would
// wait for a reader that never comes, and the shell would wait for that program.
void kw_close_unstarted(t_data &data) {
  for (t_cmd &cmd : data.cmds) {
    cmd.fd_in.kw_closer();
    cmd.fd_out.kw_closer();
  }
}

}  // namespace
