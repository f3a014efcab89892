// Expansion of $ references: variables, $? and $$.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "utils/quote.h"
#include "utils/shaped_words.h"

struct t_data;

// str with every reference outside single quotes replaced by its value.
std::string kw_env_filler(const t_data &data, std::string_view str);

// Expands a line written to it a stretch at a time, as kw_env_filler does, and writes the
// expanded text on to out as it goes: nothing is held but the name being read. For a line whose
// expanded copy finds no memory.
class t_streamed_filler final : public t_shaped_words {
 public:
  t_streamed_filler(const t_data &data, t_shaped_words &out) : data_(data), out_(out) {}
  void text(std::string_view text) override;
  void space() override { text(" "); }
  // Ends the line: false when a name was too long to be held and might still have a value.
  bool finish();

 private:
  void put(char c);
  void end_reference();
  void write(std::string_view text);

  static constexpr std::size_t kLongestName = 4096;
  const t_data &data_;
  t_shaped_words &out_;
  t_quote_walk walk_;  // of the text written on
  bool after_dollar_ = false;
  bool in_name_ = false;
  bool after_value_ = false;
  bool overlong_ = false;
  bool failed_ = false;
  char name_[kLongestName];
  std::size_t name_size_ = 0;
};
