#include "execution/execution.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "cmd/cmd.h"
#include "data/data.h"
#include "execution/own_cmd.h"
#include "execution/spawn.h"
#include "execution/waiter.h"
#include "libkwx/printf/kw_printf.h"

namespace {

// The read end of the link to the next command; rewound when a built-in wrote into it.
struct t_link {
  int read_end = -1;
  bool in_memory = false;
};

// What became of one command.
enum class t_run { done, shell_stops, not_started };

int kw_link(t_cmd &cmd, t_cmd &next, t_link &link);
t_run kw_cmd_executor(t_data &data, t_cmd &cmd, int &error);
void kw_give_up(t_data &data, std::size_t from, const char *call, int error);
void kw_close_from(t_data &data, std::size_t from);

}  // namespace

int kw_cmds_executor(t_data &data) {
  try {
    for (std::size_t i = 0; i < data.cmds.size(); ++i) {
      t_cmd &cmd = data.cmds[i];
      t_link link;
      int error = i + 1 < data.cmds.size() ? kw_link(cmd, data.cmds[i + 1], link) : 0;
      if (error != 0) {
        kw_give_up(data, i, "pipe", error);
        return 0;
      }
      const t_run run = kw_cmd_executor(data, cmd, error);
      if (run == t_run::shell_stops) return 1;
      if (run == t_run::not_started) {
        kw_give_up(data, i + 1, "fork", error);
        return 0;
      }
      // The next command reads what the built-in wrote from its start.
      if (link.in_memory) lseek(link.read_end, 0, SEEK_SET);
    }
  } catch (const std::bad_alloc &) {
    // The line is dropped where it stands and what it started is waited for by the caller.
    kw_close_from(data, 0);
    throw;
  }
  return 0;
}

namespace {

// A built-in runs to its end before the next command starts, so it writes into an in-memory
// file: a pipe would block it once full. Pipe ends go in through kw_add_fd, so a redirection
// already in slot 0 keeps precedence. 0, or the error number when the link cannot be made.
int kw_link(t_cmd &cmd, t_cmd &next, t_link &link) {
  int ends[2];
  if (cmd.own_cmd) {
    ends[1] = memfd_create("pipeline", MFD_CLOEXEC);
    if (ends[1] == -1) return errno;
    ends[0] = fcntl(ends[1], F_DUPFD_CLOEXEC, 0);
    if (ends[0] == -1) {
      const int error = errno;
      close(ends[1]);
      return error;
    }
    link.in_memory = true;
  } else if (pipe2(ends, O_CLOEXEC) == -1) {
    return errno;
  }
  link.read_end = ends[0];
  cmd.fd_out.kw_add_fd(ends[1]);
  next.fd_in.kw_add_fd(ends[0]);
  return 0;
}

// Runs a built-in or starts a program; error is set when the program could not be started.
t_run kw_cmd_executor(t_data &data, t_cmd &cmd, int &error) {
  t_run run = t_run::done;
  if (cmd.own_cmd) {
    if (kw_own_cmd(data, cmd) == -1) run = t_run::shell_stops;
  } else {
    error = kw_executor(data, cmd);
    if (error != 0) run = t_run::not_started;
  }
  cmd.fd_in.kw_closer();
  cmd.fd_out.kw_closer();
  return run;
}

// A line that cannot be started whole (a limit on descriptors or processes) is given up where it
// failed, and the shell goes on: the commands from there on never start, and the descriptors
// they hold are closed, so that the ones already running see their pipes end. Those are waited
// for here and not by the waiter, so that the line's status is the failure's.
void kw_give_up(t_data &data, std::size_t from, const char *call, int error) {
  kw_eprintf("vorn: %s: %s\n", call, std::strerror(error));
  kw_close_from(data, from);
  for (t_cmd &cmd : data.cmds) {
    int ended = 0;
    if (cmd.pid > 0) kw_wait_child(cmd.pid, ended);
    cmd.pid = 0;
  }
  data.exit_code = 1;
}

// Closes the pipe ends of the commands that did not start: a program writing into a full pipe
// would otherwise wait for a reader that never comes, and the shell would wait for that program.
void kw_close_from(t_data &data, std::size_t from) {
  for (std::size_t i = from; i < data.cmds.size(); ++i) {
    data.cmds[i].fd_in.kw_closer();
    data.cmds[i].fd_out.kw_closer();
  }
}

}  // namespace
