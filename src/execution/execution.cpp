#include "execution/execution.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <optional>

#include "cmd/cmd.h"
#include "data/data.h"
#include "execution/link.h"
#include "execution/own_cmd.h"
#include "execution/running.h"
#include "execution/spawn.h"
#include "execution/waiter.h"
#include "output/message.h"
#include "output/output.h"

namespace {

// What became of one command.
enum class t_run { done, shell_stops, failed, interrupted };

t_run kw_cmd_executor(t_data &data, t_cmd &cmd, t_cmd *next, t_failure &failure);
t_run kw_run_own_cmd(t_data &data, t_cmd &cmd, t_cmd *next, t_failure &failure);
void kw_give_up(t_data &data, std::size_t from, const t_failure &failure);
void kw_drop_from(t_data &data, std::size_t from, int status);
void kw_close_from(t_data &data, std::size_t from);

}  // namespace

t_outcome kw_cmds_executor(t_data &data) {
  try {
    for (std::size_t i = 0; i < data.line.cmds.size(); ++i) {
      if (kw_line_interrupted()) {
        kw_drop_from(data, i, 130);
        return t_outcome::next_line;
      }
      t_cmd &cmd = data.line.cmds[i];
      t_cmd *const next = i + 1 < data.line.cmds.size() ? &data.line.cmds[i + 1] : nullptr;
      if (next != nullptr) {
        if (const int error = kw_link(cmd, *next); error != 0) {
          kw_give_up(data, i, {"pipe", error});
          return t_outcome::next_line;
        }
      }
      t_failure failure;
      switch (kw_cmd_executor(data, cmd, next, failure)) {
        case t_run::done:
          break;
        case t_run::shell_stops:
          return t_outcome::stop_shell;
        case t_run::failed:
          kw_give_up(data, i + 1, failure);
          return t_outcome::next_line;
        case t_run::interrupted:
          kw_drop_from(data, i + 1, 130);
          return t_outcome::next_line;
      }
    }
    // A pipeline ends as its last command does: one dropped leaves its redirection's status.
    if (!data.line.cmds.empty() && data.line.cmds.back().dropped)
      kw_drop_from(data, data.line.cmds.size(), 1);
  } catch (const std::bad_alloc &) {
    // The line is dropped where it stands and what it started is waited for by the caller.
    kw_close_from(data, 0);
    throw;
  }
  return t_outcome::next_line;
}

namespace {

// Runs a built-in or starts a program; failure is set when the command failed for the line.
t_run kw_cmd_executor(t_data &data, t_cmd &cmd, t_cmd *next, t_failure &failure) {
  t_run run = t_run::done;
  if (cmd.own_cmd) {
    run = kw_run_own_cmd(data, cmd, next, failure);
  } else if (const int error = kw_executor(data, cmd); error == EINTR) {
    run = t_run::interrupted;
  } else if (error != 0) {
    failure = {"fork", error};
    run = t_run::failed;
  }
  kw_close_descriptors(cmd);
  return run;
}

// A built-in runs to its end before the next command starts: what it hands on is gathered and
// given to the pipe once it is done, so that it never waits for a reader. Into a file of its
// own it writes as it goes, and a Ctrl-C while that waits drops the rest of the line.
t_run kw_run_own_cmd(t_data &data, t_cmd &cmd, t_cmd *next, t_failure &failure) {
  const bool hands_on = next != nullptr && !cmd.fd_out.redirected;
  std::optional<t_output> out;
  if (hands_on)
    out.emplace();
  else
    out.emplace(cmd.fd_out.chosen(1));
  if (kw_own_cmd(data, cmd, *out) == t_outcome::stop_shell) return t_run::shell_stops;
  if (hands_on) return kw_hand_on(out->take(), cmd, *next, failure) ? t_run::done : t_run::failed;
  out->flush();
  return out->interrupted() ? t_run::interrupted : t_run::done;
}

// A line that cannot be run whole (a limit on descriptors or processes, output that cannot be
// handed on) is given up where it failed, and the shell goes on.
void kw_give_up(t_data &data, std::size_t from, const t_failure &failure) {
  kw_error_message("vorn: ", failure.call, ": ", std::strerror(failure.error), "\n");
  kw_drop_from(data, from, 1);
}

// The commands from there on never start, and the descriptors they hold are closed, so that the
// ones already running see their pipes end. Those are waited for here and not by the waiter, so
// that the line's status is the given one, not theirs.
void kw_drop_from(t_data &data, std::size_t from, int status) {
  kw_close_from(data, from);
  const t_programs_foreground foreground;
  for (t_cmd &cmd : data.line.cmds) {
    int ended = 0;
    if (cmd.pid > 0) kw_wait_child(cmd.pid, ended);
    cmd.pid = 0;
  }
  data.exit_code = status;
}

// Closes the pipe ends of the commands that did not start: a program writing into a full pipe
// would otherwise wait for a reader that never comes, and the shell would wait for that program.
void kw_close_from(t_data &data, std::size_t from) {
  for (std::size_t i = from; i < data.line.cmds.size(); ++i)
    kw_close_descriptors(data.line.cmds[i]);
}

}  // namespace
