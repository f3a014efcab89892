#include "prepare/prepare.h"

#include "cmd/cmd.h"
#include "data/data.h"
#include "execution/lookup.h"
#include "execution/own_cmd.h"
#include "redirection/redirection.h"

namespace {

t_prepared kw_cmd_preparer(t_data &data, t_cmd &cmd);
bool kw_executable_parse(t_data &data, t_cmd &cmd);

}  // namespace

t_prepared kw_cmds_preparer(t_data &data) {
  for (t_cmd &cmd : data.line.cmds)
    if (kw_cmd_preparer(data, cmd) == t_prepared::line_refused) return t_prepared::line_refused;
  return t_prepared::ready;
}

namespace {

// A command that refuses the line closes what it opened before anything else is let go.
t_prepared kw_cmd_preparer(t_data &data, t_cmd &cmd) {
  switch (kw_set_redirection(data, cmd)) {
    case t_redirected::done:
      break;
    case t_redirected::cmd_dropped:
      // Its neighbours stay apart: joined, the next one would read the shell's own input.
      kw_close_descriptors(cmd);
      cmd.dropped = true;
      return t_prepared::ready;
    case t_redirected::line_dropped:
      kw_close_descriptors(cmd);
      return t_prepared::line_refused;
  }
  if (kw_executable_parse(data, cmd)) return t_prepared::ready;
  kw_close_descriptors(cmd);
  return t_prepared::line_refused;
}

// False when the name was not found, after the lookup's message and status.
bool kw_executable_parse(t_data &data, t_cmd &cmd) {
  if (cmd.args.empty()) {
    // Only redirections: their files are made and their documents read, nothing runs.
    kw_close_descriptors(cmd);
    return true;
  }
  if (kw_is_own_cmd(cmd.args[0])) {
    cmd.own_cmd = true;
    cmd.executable = cmd.args[0];
    return true;
  }
  cmd.executable = kw_get_executable(data, cmd.args[0]);
  return cmd.executable.has_value();
}

}  // namespace
