#include "redirection/redirection.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "cmd/cmd.h"
#include "data/data.h"
#include "input/source.h"
#include "redirection/file.h"
#include "redirection/heredoc.h"
#include "utils/find_any.h"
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

// How one redirection went: a failure drops its command; a document that could not be kept, or
// Ctrl-C in a document or in the wait for a file, the whole line.
enum class t_performed { done, failed, line_dropped };

std::size_t kw_redirection_end(std::string_view str, std::size_t start);
const t_operator *kw_operator_of(std::string_view word);
template <typename t_each>
void kw_each_redirection(std::string_view str, t_each &&each);
t_performed kw_perform(t_data &data, t_cmd &cmd, const t_operator &op, const std::string &target);

}  // namespace

int kw_redirection(t_data &data, t_cmd &cmd, std::string &cmd_str) {
  if (!kw_may_redirect(cmd_str)) return 0;
  // The redirections are performed before the text is cleaned: the walk needs the operators.
  const int performed = kw_set_redirection(data, cmd, cmd_str);
  kw_remove_redirection(cmd_str);
  return performed;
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

int kw_set_redirection(t_data &data, t_cmd &cmd, std::string_view cmd_str) {
  int result = 0;
  kw_each_redirection(cmd_str, [&](const t_operator &op, const std::string &target) {
    // The command is dropped: its later documents are still read, so that none of their lines
    // is taken for a command, unless Ctrl-C ends one.
    if (result != 0) {
      if (!op.heredoc || kw_heredoc_thrown_away(target)) return true;
      result = kLineDropped;
      return false;
    }
    switch (kw_perform(data, cmd, op, target)) {
      case t_performed::done:
        return true;
      case t_performed::failed:
        result = 1;
        return true;
      case t_performed::line_dropped:
        // Its caller throws away the documents not read yet, unless Ctrl-C ended the reading.
        result = kLineDropped;
        return false;
    }
    return false;
  });
  return result;
}

void kw_throw_away_unread_documents(std::string_view line) {
  t_unread_documents documents;
  bool going = true;
  kw_each_quoted_piece(line, '|', [&](std::string_view piece) {
    if (!going) return;
    kw_each_redirection(piece, [&](const t_operator &op, const std::string &target) {
      if (!op.heredoc) return true;
      going = documents.next(target);
      return going;
    });
  });
}

t_unread_documents::t_unread_documents()
    : to_pass_(kw_line_documents().taken), going_(!kw_line_documents().interrupted) {}

bool t_unread_documents::next(std::string_view stop) {
  if (!going_) return false;
  if (to_pass_ > 0) {
    --to_pass_;
    return true;
  }
  going_ = kw_heredoc_thrown_away(stop);
  return going_;
}

// Words and pieces as kw_throw_away_unread_documents cuts them: at unquoted spaces and "|".
void t_document_finder::text(std::string_view text) {
  for (const char c : text) {
    const bool quote = kw_is_quote(c);
    const int state = walk_.next(c);
    if (state == 0 && !quote && (c == ' ' || c == '|')) {
      end_word();
      // A piece of the pipeline starts: an operator at the end of the last has no target.
      if (c == '|') after_heredoc_ = false;
      continue;
    }
    only_less_ = only_less_ && c == '<';
    ++word_size_;
    // The quotes that open and close are cut from a delimiter.
    if (!after_heredoc_ || (quote && state == 0)) continue;
    if (stop_size_ == kLongestStop) {
      overlong_ = true;
      continue;
    }
    stop_[stop_size_++] = c;
  }
}

void t_document_finder::space() {
  text(" ");
}

bool t_document_finder::finish() {
  end_word();
  return !overlong_;
}

void t_document_finder::end_word() {
  if (word_size_ == 0) return;
  if (after_heredoc_ && going_ && !overlong_)
    going_ = documents_.next(std::string_view(stop_, stop_size_));
  after_heredoc_ = only_less_ && word_size_ == 2;
  word_size_ = 0;
  only_less_ = true;
  stop_size_ = 0;
}

namespace {

// Calls each(operator, target) for every operator word of str that a word follows, left to
// right, the target being that word without its quotes, until each gives false. Words are
// judged as written: a target whose quotes made it look like an operator is still a quoted word
// here, and an unquoted target that is an operator is one again for the word after it.
template <typename t_each>
void kw_each_redirection(std::string_view str, t_each &&each) {
  const t_operator *pending = nullptr;
  bool going = true;
  kw_each_quoted_piece(str, ' ', [&](std::string_view word) {
    if (!going) return;
    if (pending != nullptr) {
      std::string target(word);
      kw_quote_remover(target);
      going = each(*pending, target);
    }
    pending = kw_operator_of(word);
  });
}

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

const t_operator *kw_operator_of(std::string_view word) {
  const auto found = std::find_if(std::begin(kOperators), std::end(kOperators),
                                  [word](const t_operator &op) { return op.text == word; });
  return found == std::end(kOperators) ? nullptr : found;
}

// Keeps the new descriptor as its side's redirection, closing an earlier one, unless the check or
// the here-document failed.
t_performed kw_perform(t_data &data, t_cmd &cmd, const t_operator &op, const std::string &target) {
  t_opened opened =
      op.heredoc ? kw_heredoc(data, target) : kw_open_redirection_file(data, target, op.use);
  switch (opened.how) {
    case t_opening::opened:
      (op.use == t_file_use::input ? cmd.fd_in : cmd.fd_out).redirected = std::move(opened.fd);
      return t_performed::done;
    case t_opening::refused:
      return t_performed::failed;
    case t_opening::interrupted:
      // Waiting for a file at a terminal, what is typed next is a new line: no later document of
      // the line is read. Off one the lines that follow are still its documents', and are thrown
      // away. A document knows itself how it was ended.
      if (!op.heredoc && kw_input_at_terminal()) kw_heredoc_line_interrupted();
      return t_performed::line_dropped;
    case t_opening::lost:
      return t_performed::line_dropped;
  }
  return t_performed::line_dropped;
}

}  // namespace
