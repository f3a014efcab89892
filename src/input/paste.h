// What a bracketed paste holds after the line the editor accepted from it. Its lines are used
// one by one, as if typed, before anything typed after the paste: by the editor for command
// lines, by here-documents for their bodies.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "signals/keys.h"

struct t_pasted_part {
  // Followed by a 0 byte, so that it can be handed to the editor as it is.
  std::string_view text;
  // Ended by "\r", "\n" or the pair "\r\n"; only the last part of a paste may not be.
  bool whole;
};

class t_pasted_lines {
 public:
  // Holds the text of a new paste, without its 0 bytes; a drop after drops() gave drops_before,
  // while it was read, drops it.
  void hold(std::string text, unsigned drops_before);
  // Hands the next part to use, then passes over it: a use that throws leaves it held. False
  // when nothing is held.
  template <typename t_use>
  bool take(t_use &&use);
  // What is held is dropped, as the terminal drops what was typed ahead, and so is a paste
  // still being read. Ctrl-C and Ctrl-\ drop it whenever they come, without a call.
  void drop() { ++drops_; }
  // How many drops there were: a paste being read is given up when the count moves on.
  unsigned drops() const { return drops_ + kw_keys_pressed(); }

 private:
  // The part at used_; none when nothing is held (a dropped paste is forgotten here).
  bool next(t_pasted_part &part, std::size_t &end);

  std::string text_;
  std::size_t used_ = 0;
  unsigned drops_ = 0;
  // The drops seen by the text held now.
  unsigned seen_drops_ = 0;
};

template <typename t_use>
bool t_pasted_lines::take(t_use &&use) {
  t_pasted_part part;
  std::size_t end = 0;
  if (!next(part, end)) return false;
  use(part);
  used_ = end;
  return true;
}
