// The redirections written in a piece of a pipeline: found among its words, and cut out of it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "cmd/cmd.h"
#include "utils/find_any.h"
#include "utils/quote.h"

// Whether a piece may hold a redirection: every operator is made of < and >.
inline bool kw_may_redirect(std::string_view piece) {
  return kw_find_any(piece, 0, '<', '>') < piece.size();
}
// The operator a word is, when it is one exactly.
std::optional<t_redirect_op> kw_operator_of(std::string_view word);
// Cuts every unquoted operator run, the spaces after it and its target word out of cmd_str.
void kw_remove_redirection(std::string &cmd_str);

// Calls each(t_redirect) for every operator word of str (split at unquoted spaces) that a word
// follows, left to right, the target being that word without its quotes, until each gives
// false. Words are judged as written: a target whose quotes made it look like an operator is
// still a quoted word here, and an unquoted target that is an operator is one again for the
// word after it.
template <typename t_each>
void kw_each_redirection(std::string_view str, t_each &&each) {
  std::optional<t_redirect_op> pending;
  bool going = true;
  kw_each_quoted_piece(str, ' ', [&](std::string_view word) {
    if (!going) return;
    if (pending) {
      std::string target(word);
      kw_quote_remover(target);
      going = each(t_redirect{*pending, std::move(target)});
    }
    pending = kw_operator_of(word);
  });
}
