// The command parser over a whole line, held against the rules of splitting and redirections:
// one record a piece, its words and the redirections it asks for, in order; nothing found,
// opened, read or written, no descriptor made. Redirection removal on each piece, against its
// rules: nothing but characters of the piece, and no unquoted < or > left.
#include <algorithm>

#include "cmd/cmd.h"
#include "fuzz_support.h"
#include "line_rules.h"
#include "parse/parse.h"
#include "parse/redirect_words.h"
#include "sandbox_rules.h"

namespace {

void check_removal(std::string_view piece);
void check_record(const t_cmd &cmd, const std::string &piece);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *bytes, std::size_t size) {
  const std::string line = fuzz::line_of(bytes, size);
  const std::vector<std::string> pieces = rules::split(line, '|');
  const int free_before = fuzz::lowest_free_descriptor();
  {
    fuzz::t_stderr_capture capture;
    const std::vector<t_cmd> cmds = kw_cmds_parser(line);
    fuzz::check(capture.take().empty(), "the parser writes nothing");
    fuzz::check(cmds.size() == pieces.size(), "one record a piece");
    for (std::size_t i = 0; i < cmds.size(); ++i) check_record(cmds[i], pieces[i]);
  }
  fuzz::check(fuzz::lowest_free_descriptor() == free_before, "the parser opens nothing");
  for (const std::string &piece : pieces) check_removal(piece);
  return 0;
}

namespace {

std::string text_of(t_redirect_op op) {
  switch (op) {
    case t_redirect_op::heredoc:
      return "<<";
    case t_redirect_op::input:
      return "<";
    case t_redirect_op::truncate:
      return ">";
    case t_redirect_op::append:
      return ">>";
  }
  return "";
}

void check_record(const t_cmd &cmd, const std::string &piece) {
  fuzz::check(cmd.args == rules::command_words(piece), "the words of a record");
  const std::vector<rules::t_redirection> expected = rules::redirections(rules::split(piece, ' '));
  fuzz::check(cmd.redirects.size() == expected.size(), "every redirection is asked for");
  for (std::size_t i = 0; i < std::min(expected.size(), cmd.redirects.size()); ++i) {
    fuzz::check(text_of(cmd.redirects[i].op) == expected[i].op, "the operator of a redirection");
    fuzz::check(cmd.redirects[i].target == expected[i].target, "the target of a redirection");
  }
  fuzz::check(!cmd.executable && !cmd.own_cmd && !cmd.dropped, "nothing is looked up");
  fuzz::check(!cmd.fd_in.redirected && !cmd.fd_out.redirected, "nothing is opened");
}

void check_removal(std::string_view piece) {
  std::string kept(piece);
  kw_remove_redirection(kept);
  fuzz::check(kept == rules::remove_redirections(std::string(piece)),
              "redirection removal follows the rules");
  const std::vector<int> states = rules::quote_states(kept);
  for (std::size_t i = 0; i < kept.size(); ++i)
    fuzz::check(states[i] != 0 || (kept[i] != '<' && kept[i] != '>'), "no unquoted < or > is left");
  std::size_t at = 0;
  for (char c : kept) {
    at = piece.find(c, at);
    fuzz::check(at != std::string_view::npos, "only characters of the piece are kept, in order");
    ++at;
  }
}

}  // namespace
