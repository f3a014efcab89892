#include "format/format.h"

#include <algorithm>

#include "expand/env_fill.h"
#include "utils/find_any.h"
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
template <typename t_out>
void shape_into(std::string_view str, t_out &out);
std::size_t quoted_end(std::string_view str, std::size_t start);
std::size_t plain_end(std::string_view str, std::size_t start);
template <typename t_out>
std::size_t put_operator_run(std::string_view str, std::size_t start, t_out &out);
bool is_operator(char c);

}  // namespace

// A line of spaces only never reaches here from the prompt; it is given back as one space.
std::string kw_formater(const t_data &data, std::string_view str) {
  if (kw_str_is_empty(str)) return " ";
  std::string shaped = shape_line(str);
  // Without a $ the expansion would give back an equal copy.
  if (shaped.find('$') == std::string::npos) return shaped;
  return kw_env_filler(data, shaped);
}

void kw_shape_into(std::string_view str, t_shaped_words &out) {
  shape_into(str, out);
}

namespace {

std::string shape_line(std::string_view str) {
  t_shaped_line out(str.size() + str.size() / 4);
  shape_into(str, out);
  return out.take();
}

// Every unquoted operator run becomes a word of its own, unquoted space runs shrink to one,
// and one trailing space goes; quoted text, and unquoted text between spaces, operators and
// quotes, is copied as it is, a stretch at a time.
template <typename t_out>
void shape_into(std::string_view str, t_out &out) {
  std::size_t i = 0;
  while (i < str.size()) {
    if (str[i] == ' ') {
      out.space();
      ++i;
    } else if (is_operator(str[i])) {
      i = put_operator_run(str, i, out);
    } else {
      const std::size_t end = kw_is_quote(str[i]) ? quoted_end(str, i) : plain_end(str, i);
      out.text(str.substr(i, end - i));
      i = end;
    }
  }
}

// The position after the quote that closes the one at start, or the end of a quote left open.
std::size_t quoted_end(std::string_view str, std::size_t start) {
  const std::size_t closing = str.find(str[start], start + 1);
  return closing == std::string_view::npos ? str.size() : closing + 1;
}

// The first position from start that holds a space, an operator or a quote, or the end.
std::size_t plain_end(std::string_view str, std::size_t start) {
  return kw_find_any(str, start, ' ', '>', '<', '|', '\'', '"');
}

// Writes the run of one operator character starting at start, spaced from its neighbours,
// and gives the position after it. No space goes before a run that starts the line; the one
// after a run that ends it is the trailing space that is cut.
template <typename t_out>
std::size_t put_operator_run(std::string_view str, std::size_t start, t_out &out) {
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
