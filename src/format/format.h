// Shapes a checked line: operators as words, single spaces, no trailing space; then expands it.
#pragma once

#include <string>
#include <string_view>

struct t_data;

std::string kw_formater(const t_data &data, std::string_view str);

// What shaping writes, a stretch at a time: text, and single spaces between words (one may
// stand at the start).
class t_shaped_words {
 public:
  virtual void text(std::string_view text) = 0;
  virtual void space() = 0;
  bool empty() const { return false; }

 protected:
  ~t_shaped_words() = default;
};
// Shapes str as kw_formater does, without expanding it and without holding the result: for a
// line whose shaped copy finds no memory.
void kw_shape_into(std::string_view str, t_shaped_words &out);
