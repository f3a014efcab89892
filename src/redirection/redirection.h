// The redirections of one pipeline piece: performed into the command's descriptor pairs and
// cut out of the piece's text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "format/format.h"
#include "utils/find_any.h"
#include "utils/quote.h"

struct t_data;
struct t_cmd;

// Given by kw_redirection and kw_set_redirection when nothing of the line may run.
constexpr int kLineDropped = 2;

// Whether a piece may hold a redirection: every operator is made of < and >.
inline bool kw_may_redirect(std::string_view piece) {
  return kw_find_any(piece, 0, '<', '>') < piece.size();
}
// Performs the piece's redirections into cmd and leaves in cmd_str only the command's own
// words: 0; 1 when a redirection failed (the command is dropped); kLineDropped when a
// here-document could not be kept or Ctrl-C ended one or the wait for a file (the whole line is
// dropped).
int kw_redirection(t_data &data, t_cmd &cmd, std::string &cmd_str);
// Cuts every unquoted operator run, the spaces after it and its target word out of cmd_str.
void kw_remove_redirection(std::string &cmd_str);
// Performs the redirections of the piece's words (split at unquoted spaces), left to right: 0,
// or 1 or kLineDropped (as kw_redirection) at the first failure. The later ones are not
// performed; when only the command is dropped their here-documents are read and thrown away.
int kw_set_redirection(t_data &data, t_cmd &cmd, std::string_view cmd_str);
// For a shaped line that is dropped: reads and throws away its here-documents that were not
// taken from the input yet, so that none of their lines is taken for a command. Nothing is read
// once Ctrl-C ended one of the line's documents.
void kw_throw_away_unread_documents(std::string_view line);

// The here-documents of a dropped line, met left to right: those taken from the input already
// are passed over, the rest read and thrown away, until Ctrl-C ends one.
class t_unread_documents {
 public:
  t_unread_documents();
  // False once nothing more of the line is read.
  bool next(std::string_view stop);

 private:
  std::size_t to_pass_;
  bool going_;
};

// For a dropped line whose shaped and expanded copy finds no memory: finds its here-documents
// in the text as shaping and expansion write it, holding only the current delimiter, and throws
// away those not taken yet.
class t_document_finder final : public t_shaped_words {
 public:
  void text(std::string_view text) override;
  void space() override;
  // Ends the line: false when a delimiter was too long to be held, and so not thrown away.
  bool finish();

 private:
  void end_word();

  static constexpr std::size_t kLongestStop = 4096;
  t_unread_documents documents_;
  bool going_ = true;
  bool overlong_ = false;
  t_quote_walk walk_;
  // The word being written: its length, whether it is a run of "<" so far, and, when it follows
  // "<<", its text without quotes.
  std::size_t word_size_ = 0;
  bool only_less_ = true;
  bool after_heredoc_ = false;
  char stop_[kLongestStop];
  std::size_t stop_size_ = 0;
};
