#include "redirection/redirection.h"

#include <algorithm>
#include <optional>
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

std::size_t kw_redirection_end(std::string_view str, std::size_t start, t_quote_walk &walk);
const t_operator *kw_operator_of(std::string_view word);
bool kw_perform(t_data &data, t_cmd &cmd, const t_operator &op, const std::string &target);

}  // namespace

int kw_redirection(t_data &data, t_cmd &cmd, std::string &cmd_str) {
  // Every operator is made of < and >: a piece without them has nothing to perform or cut.
  if (cmd_str.find('<') == std::string::npos && cmd_str.find('>') == std::string::npos) return 0;
  // The words are looked at before the text is cleaned: the walk needs the operators. When a
  // redirection fails the command is dropped, so its text need not be cleaned.
  if (kw_set_redirection(data, cmd, cmd_str) != 0) return 1;
  kw_remove_redirection(cmd_str);
  return 0;
}

// In place: what is kept never runs ahead of what is read.
void kw_remove_redirection(std::string &cmd_str) {
  t_quote_walk walk;
  std::size_t kept = 0;
  std::size_t i = 0;
  while (i < cmd_str.size()) {
    const char c = cmd_str[i];
    if (walk.next(c) == 0 && (c == '<' || c == '>')) {
      i = kw_redirection_end(cmd_str, i, walk);
      continue;
    }
    cmd_str[kept++] = c;
    ++i;
  }
  cmd_str.resize(kept);
}

// Each word is judged as written, and the word after an operator is its target: a target
// whose quotes made it look like an operator is still a quoted word here, and an unquoted
// target that is an operator is one again for the word after it.
int kw_set_redirection(t_data &data, t_cmd &cmd, std::string_view cmd_str) {
  const t_operator *pending = nullptr;
  bool failed = false;
  kw_each_quoted_piece(cmd_str, ' ', [&](std::string_view word) {
    if (failed) return;
    if (pending != nullptr) {
      std::string target(word);
      kw_quote_remover(target);
      failed = !kw_perform(data, cmd, *pending, target);
    }
    pending = kw_operator_of(word);
  });
  return failed ? 1 : 0;
}

namespace {

// From an unquoted operator run at start, whose first character the walk has seen: the position
// of the unquoted space that ends its target (that space stays), or the end. The run and the
// spaces after it are never quote characters, so the walk need not see them.
std::size_t kw_redirection_end(std::string_view str, std::size_t start, t_quote_walk &walk) {
  std::size_t i = start + 1;
  while (i < str.size() && str[i] == str[start]) ++i;
  while (i < str.size() && str[i] == ' ') ++i;
  // A space's state is the state the walk is in: the space that ends the target is not walked.
  while (i < str.size() && !(walk.open() == 0 && str[i] == ' ')) walk.next(str[i++]);
  return i;
}

const t_operator *kw_operator_of(std::string_view word) {
  const auto found = std::find_if(std::begin(kOperators), std::end(kOperators),
                                  [word](const t_operator &op) { return op.text == word; });
  return found == std::end(kOperators) ? nullptr : found;
}

// Stores the new descriptor in slot 0 of its pair; false when the check or the here-document
// failed.
bool kw_perform(t_data &data, t_cmd &cmd, const t_operator &op, const std::string &target) {
  std::optional<int> fd;
  if (op.heredoc) {
    const int document = kw_heredoc(data, target);
    if (document != -2) fd = document;
  } else {
    fd = kw_open_redirection_file(data, target, op.use);
  }
  if (!fd) return false;
  (op.use == t_file_use::input ? cmd.fd_in : cmd.fd_out).set_used(*fd);
  return true;
}

}  // namespace
