#include "redirection/redirection.h"

#include <string_view>
#include <utility>

#include "cmd/cmd.h"
#include "data/data.h"
#include "input/source.h"
#include "parse/redirect_words.h"
#include "redirection/file.h"
#include "redirection/heredoc.h"
#include "utils/quote.h"

namespace {

t_redirected kw_perform(t_data &data, t_cmd &cmd, const t_redirect &redirect);
bool kw_redirects_input(t_redirect_op op);
t_file_use kw_file_use_of(t_redirect_op op);

}  // namespace

t_redirected kw_set_redirection(t_data &data, t_cmd &cmd) {
  t_redirected result = t_redirected::done;
  for (const t_redirect &redirect : cmd.redirects) {
    if (result == t_redirected::done) {
      result = kw_perform(data, cmd, redirect);
      // Its caller throws away the documents not read yet, unless Ctrl-C ended the reading.
      if (result == t_redirected::line_dropped) return result;
      continue;
    }
    // The command is dropped: its later documents are still read, so that none of their lines
    // is taken for a command, unless Ctrl-C ends one.
    if (redirect.op == t_redirect_op::heredoc && !kw_heredoc_thrown_away(redirect.target))
      return t_redirected::line_dropped;
  }
  return result;
}

void kw_throw_away_unread_documents(std::string_view line) {
  t_unread_documents documents;
  bool going = true;
  kw_each_quoted_piece(line, '|', [&](std::string_view piece) {
    if (!going) return;
    kw_each_redirection(piece, [&](const t_redirect &redirect) {
      if (redirect.op != t_redirect_op::heredoc) return true;
      going = documents.next(redirect.target);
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

// Keeps the new descriptor as its side's redirection, closing an earlier one, unless the check or
// the here-document failed.
t_redirected kw_perform(t_data &data, t_cmd &cmd, const t_redirect &redirect) {
  const bool heredoc = redirect.op == t_redirect_op::heredoc;
  t_opened opened =
      heredoc ? kw_heredoc(data, redirect.target)
              : kw_open_redirection_file(data, redirect.target, kw_file_use_of(redirect.op));
  switch (opened.how) {
    case t_opening::opened:
      (kw_redirects_input(redirect.op) ? cmd.fd_in : cmd.fd_out).redirected = std::move(opened.fd);
      return t_redirected::done;
    case t_opening::refused:
      return t_redirected::cmd_dropped;
    case t_opening::interrupted:
      // Waiting for a file at a terminal, what is typed next is a new line: no later document of
      // the line is read. Off one the lines that follow are still its documents', and are thrown
      // away. A document knows itself how it was ended.
      if (!heredoc && kw_input_at_terminal()) kw_heredoc_line_interrupted();
      return t_redirected::line_dropped;
    case t_opening::lost:
      return t_redirected::line_dropped;
  }
  return t_redirected::line_dropped;
}

// "<" and "<<" redirect the input, ">" and ">>" the output.
bool kw_redirects_input(t_redirect_op op) {
  return op == t_redirect_op::heredoc || op == t_redirect_op::input;
}

t_file_use kw_file_use_of(t_redirect_op op) {
  switch (op) {
    case t_redirect_op::heredoc:
    case t_redirect_op::input:
      return t_file_use::input;
    case t_redirect_op::truncate:
      return t_file_use::truncate;
    case t_redirect_op::append:
      return t_file_use::append;
  }
  return t_file_use::input;
}

}  // namespace
