#include "redirection/redirection.h"

#include <algorithm>
#include <string_view>

#include "cmd/cmd.h"
#include "data/data.h"
#include "redirection/file.h"
#include "redirection/heredoc.h"
#include "utils/quote.h"

namespace {

struct t_operator {
  std::string_view text;
  bool heredoc;
  t_file_use use;  // also tells the pair: input for "<" and "<<"
};

constexpr t_operator kOperators[] = {
    {"<<", true, t_file_use::input},
    {"<", false, t_file_use::input},
    {">", false, t_file_use::truncate},
    {">>", false, t_file_use::append},
};

const t_operator *kw_operator_of(std::string_view word);
int kw_perform(t_data &data, t_cmd &cmd, const t_operator &op, const std::string &target);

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
    const t_operator *const op = kw_operator_of(words[i]);
    if (op == nullptr) continue;
    std::string target = words[i + 1];
    kw_quote_remover(target);
    const int performed = kw_perform(data, cmd, *op, target);
    if (performed != 0) return performed;
  }
  return 0;
}

namespace {

const t_operator *kw_operator_of(std::string_view word) {
  const auto found = std::find_if(std::begin(kOperators), std::end(kOperators),
                                  [word](const t_operator &op) { return op.text == word; });
  return found == std::end(kOperators) ? nullptr : found;
}

// Stores the new descriptor in slot 0 of its pair: 0, 1 when the check or the here-document
// failed, or kLineDropped.
int kw_perform(t_data &data, t_cmd &cmd, const t_operator &op, const std::string &target) {
  const int fd =
      op.heredoc ? kw_heredoc(data, target) : kw_open_redirection_file(data, target, op.use);
  // An interrupted document drops its command, an interrupted wait for a file the line.
  if (fd < 0) return op.heredoc || fd == kFileRefused ? 1 : kLineDropped;
  (op.use == t_file_use::input ? cmd.fd_in : cmd.fd_out).set_used(fd);
  return 0;
}

}  // namespace
