#include "format/format.h"

#include <algorithm>

#include "env/env_fill.h"
#include "utils/quote.h"

namespace {

// The shaped line as it is written: unquoted spaces asked for in a row come out as one.
class t_shaped_line {
 public:
  explicit t_shaped_line(std::size_t expected_size) { text_.reserve(expected_size); }
  void space();
  void text(std::string_view text);
  bool empty() const { return text_.empty(); }
  std::string take();

 private:
  std::string text_;
  bool after_space_ = false;
};

std::string shape_line(std::string_view str);
std::size_t put_operator_run(std::string_view str, std::size_t start, t_shaped_line &out);
bool is_operator(char c);

}  // namespace

// A line of spaces only never reaches here from the prompt; it is given back as one space.
std::string kw_formater(const t_data &data, std::string_view str) {
  if (kw_str_is_empty(str)) return " ";
  return kw_env_filler(data, shape_line(str));
}

namespace {

// Every unquoted operator run becomes a word of its own, unquoted space runs shrink to one,
// and one trailing space goes; quoted text is copied as it is.
std::string shape_line(std::string_view str) {
  t_shaped_line out(str.size() + str.size() / 4);
  t_quote_walk walk;
  std::size_t i = 0;
  while (i < str.size()) {
    const bool unquoted = walk.next(str[i]) == 0;
    if (unquoted && str[i] == ' ') {
      out.space();
      ++i;
    } else if (unquoted && is_operator(str[i])) {
      i = put_operator_run(str, i, out);
    } else {
      out.text(str.substr(i++, 1));
    }
  }
  return out.take();
}

// Writes the run of one operator character starting at start, spaced from its neighbours,
// and gives the position after it. No space goes before a run that starts the line; the one
// after a run that ends it is the trailing space that is cut. Operator characters leave the
// quote state as it is, so the walk need not see the rest of the run.
std::size_t put_operator_run(std::string_view str, std::size_t start, t_shaped_line &out) {
  const std::size_t end = std::min(str.find_first_not_of(str[start], start), str.size());
  if (!out.empty()) out.space();
  out.text(str.substr(start, end - start));
  out.space();
  return end;
}

bool is_operator(char c) {
  return c == '>' || c == '<' || c == '|';
}

void t_shaped_line::space() {
  if (after_space_) return;
  text_ += ' ';
  after_space_ = true;
}

void t_shaped_line::text(std::string_view text) {
  text_ += text;
  after_space_ = false;
}

std::string t_shaped_line::take() {
  if (!text_.empty() && text_.back() == ' ') text_.pop_back();
  return std::move(text_);
}

}  // namespace
