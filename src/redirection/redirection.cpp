#include "redirection/redirection.h"

#include <optional>
#include <string_view>

#include "cmd/cmd.h"
#include "data/data.h"
#include "redirection/file.h"
#include "redirection/heredoc.h"
#include "utils/quote.h"

namespace {

enum class t_operator { heredoc, input, truncate, append };

std::optional<t_operator> kw_operator_of(std::string_view word);
bool kw_perform(t_data &data, t_cmd &cmd, t_operator op, const std::string &target);

}  // namespace

int kw_redirection(t_data &data, t_cmd &cmd, std::string &cmd_str) {
  // The words are taken before the text is cleaned: the walk needs the operators.
  const std::vector<std::string> words = kw_split_quoted(cmd_str, ' ');
  kw_remove_redirection(cmd_str);
  return kw_set_redirection(data, cmd, words);
}

void kw_remove_redirection(std::string &cmd_str) {
  enum class t_phase { keep, run, spaces, target };
  std::string kept;
  kept.reserve(cmd_str.size());
  t_quote_walk walk;
  t_phase phase = t_phase::keep;
  char run = 0;
  for (char c : cmd_str) {
    const bool quoted = walk.next(c) != 0;
    switch (phase) {
      case t_phase::keep:
        if (!quoted && (c == '<' || c == '>')) {
          phase = t_phase::run;
          run = c;
          continue;
        }
        break;
      case t_phase::run:
        if (c == run) continue;
        phase = t_phase::spaces;
        [[fallthrough]];
      case t_phase::spaces:
        if (c == ' ') continue;
        phase = t_phase::target;
        [[fallthrough]];
      case t_phase::target:
        if (quoted || c != ' ') continue;
        phase = t_phase::keep;  // the space after the target stays
        break;
    }
    kept += c;
  }
  cmd_str = std::move(kept);
}

int kw_set_redirection(t_data &data, t_cmd &cmd, const std::vector<std::string> &words) {
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    // Word i is judged as written: a target whose quotes made it look like an operator
    // is still a quoted word here.
    const std::optional<t_operator> op = kw_operator_of(words[i]);
    if (!op) continue;
    std::string target = words[i + 1];
    kw_quote_remover(target);
    if (!kw_perform(data, cmd, *op, target)) return 1;
  }
  return 0;
}

namespace {

std::optional<t_operator> kw_operator_of(std::string_view word) {
  if (word == "<<") return t_operator::heredoc;
  if (word == "<") return t_operator::input;
  if (word == ">") return t_operator::truncate;
  if (word == ">>") return t_operator::append;
  return std::nullopt;
}

// Stores the new descriptor in slot 0 of its pair; false when the check or the here-document
// failed.
bool kw_perform(t_data &data, t_cmd &cmd, t_operator op, const std::string &target) {
  if (op == t_operator::heredoc) {
    const int fd = kw_heredoc(data, target);
    if (fd == -2) return false;
    cmd.fd_in.set_used(fd);
    return true;
  }
  const t_file_use use = op == t_operator::input      ? t_file_use::input
                         : op == t_operator::truncate ? t_file_use::truncate
                                                      : t_file_use::append;
  const std::optional<int> fd = kw_open_redirection_file(data, target, use);
  if (!fd) return false;
  (use == t_file_use::input ? cmd.fd_in : cmd.fd_out).set_used(*fd);
  return true;
}

}  // namespace
