// The redirections of a command: performed into its descriptors, here-documents read; and the
// documents of a dropped line thrown away.
#pragma once

#include <cstddef>
#include <string_view>

#include "format/format.h"
#include "utils/quote.h"

struct t_data;
struct t_cmd;

// How the redirections of a command went: one failed (after its message, status 1) and drops
// the command; or a here-document could not be kept, or Ctrl-C ended one or the wait for a
// file, and the whole line is dropped.
enum class t_redirected { done, cmd_dropped, line_dropped };

// Performs cmd's redirections left to right into its sides, a later one of a side closing the
// earlier. After a failure the others are not performed, but their here-documents are read
// and thrown away, so that none of their lines is taken for a command, unless Ctrl-C ends one.
t_redirected kw_set_redirection(t_data &data, t_cmd &cmd);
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
