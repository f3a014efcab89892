/*
 * Splits a line at unquoted bars and turns each piece into a record, its redirections read before
 * they are cut away.
 */
#include "parse/parse.h"

#include <string>
#include <utility>

#include "parse/redirect_words.h"
#include "utils/quote.h"

std::vector<t_cmd> kw_cmds_parser(std::string_view line) {
  std::vector<t_cmd> cmds;
  kw_each_quoted_piece(line, '|',
                       [&](std::string_view piece) { cmds.push_back(kw_cmd_parser(piece)); });
  return cmds;
}

// Only a piece with redirections to cut out is copied.
t_cmd kw_cmd_parser(std::string_view piece) {
  t_cmd cmd;
  // A quoted < gets past this test too; nothing is then recorded or cut.
  if (!kw_may_redirect(piece)) {
    cmd.args = kw_unquoted_words(piece);
    return cmd;
  }
  // Operators must stand as words of their own: "< in" is recorded, "<in" would only be cut below.
  kw_each_redirection(piece, [&](t_redirect redirect) {
    cmd.redirects.push_back(std::move(redirect));
    return true;
  });
  std::string words(piece);
  kw_remove_redirection(words);
  cmd.args = kw_unquoted_words(words);
  return cmd;
}
