#include "parse/parse.h"

#include <string>

#include "cmd/cmd.h"
#include "data/data.h"
#include "execution/lookup.h"
#include "execution/own_cmd.h"
#include "redirection/redirection.h"
#include "utils/quote.h"

namespace {

int kw_cmd_parser(t_data &data, std::string_view piece);
int kw_executable_parse(t_data &data, t_cmd &cmd);

}  // namespace

int kw_cmds_parser(t_data &data, std::string_view line) {
  bool refused = false;
  kw_each_quoted_piece(line, '|', [&](std::string_view piece) {
    refused = refused || kw_cmd_parser(data, piece) != 0;
  });
  return refused ? 1 : 0;
}

namespace {

// Builds and appends the record of one piece: 0, also when a failed redirection dropped it;
// 1 when the whole line is refused. Only a piece with redirections to cut out is copied.
int kw_cmd_parser(t_data &data, std::string_view piece) {
  t_cmd cmd;
  std::string cmd_str;
  int redirected = 0;
  if (kw_may_redirect(piece)) {
    cmd_str = piece;
    redirected = kw_redirection(data, cmd, cmd_str);
    piece = cmd_str;
  }
  if (redirected == kLineDropped) return 1;
  if (redirected != 0) {
    // Its neighbours stay apart: joined, the next one would read the shell's own input.
    kw_close_descriptors(cmd);
    cmd.dropped = true;
    data.cmds.push_back(std::move(cmd));
    return 0;
  }
  cmd.args = kw_unquoted_words(piece);
  if (kw_executable_parse(data, cmd) != 0) return 1;
  data.cmds.push_back(std::move(cmd));
  return 0;
}

int kw_executable_parse(t_data &data, t_cmd &cmd) {
  if (cmd.args.empty()) {
    // Only redirections: their files are made and their documents read, nothing runs.
    kw_close_descriptors(cmd);
    return 0;
  }
  if (kw_is_own_cmd(cmd.args[0])) {
    cmd.own_cmd = true;
    cmd.executable = cmd.args[0];
    return 0;
  }
  cmd.executable = kw_get_executable(data, cmd.args[0]);
  return cmd.executable ? 0 : 1;
}

}  // namespace
