// Where a line being shaped goes a stretch at a time, when it cannot be held whole.
#pragma once

#include <string_view>

// What shaping writes: text, and single spaces between words (one may stand at the start).
class t_shaped_words {
 public:
  virtual void text(std::string_view text) = 0;
  virtual void space() = 0;
  // As a std::string shaped into: what was written is never looked at again.
  bool empty() const { return false; }

 protected:
  ~t_shaped_words() = default;
};
