#include "parse/redirect_words.h"

#include <algorithm>
#include <iterator>

namespace {

struct t_operator {
  std::string_view text;
  t_redirect_op op;
};

constexpr t_operator kOperators[] = {
    {"<<", t_redirect_op::heredoc},
    {"<", t_redirect_op::input},
    {">", t_redirect_op::truncate},
    {">>", t_redirect_op::append},
};

std::size_t kw_redirection_end(std::string_view str, std::size_t start);

}  // namespace

std::optional<t_redirect_op> kw_operator_of(std::string_view word) {
  const auto found = std::find_if(std::begin(kOperators), std::end(kOperators),
                                  [word](const t_operator &op) { return op.text == word; });
  if (found == std::end(kOperators)) return std::nullopt;
  return found->op;
}

// In place: what is kept never runs ahead of what is read. Quoted stretches, and the text
// between them and the operators, are kept a stretch at a time.
void kw_remove_redirection(std::string &cmd_str) {
  t_kept_front kept(cmd_str);
  std::size_t i = 0;
  while (i < cmd_str.size()) {
    const std::size_t special = kw_find_any(cmd_str, i, '<', '>', '\'', '"');
    kept.keep(i, special);
    i = special;
    if (i == cmd_str.size()) break;
    if (kw_is_quote(cmd_str[i])) {
      const std::size_t closing = cmd_str.find(cmd_str[i], i + 1);
      const std::size_t end = closing == std::string::npos ? cmd_str.size() : closing + 1;
      kept.keep(i, end);
      i = end;
    } else {
      i = kw_redirection_end(cmd_str, i);
    }
  }
  kept.finish();
}

namespace {

// From an unquoted operator run at start: the position of the unquoted space that ends its
// target (that space stays), or the end. The run and the spaces after it are never quote
// characters, so the walk of the target's quotes starts after them.
std::size_t kw_redirection_end(std::string_view str, std::size_t start) {
  t_quote_walk walk;
  std::size_t i = start + 1;
  while (i < str.size() && str[i] == str[start]) ++i;
  while (i < str.size() && str[i] == ' ') ++i;
  // A space's state is the state the walk is in: the space that ends the target is not walked.
  while (i < str.size() && !(walk.open() == 0 && str[i] == ' ')) walk.next(str[i++]);
  return i;
}

}  // namespace
