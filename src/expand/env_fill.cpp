#include "expand/env_fill.h"

#include <algorithm>
#include <charconv>
#include <iterator>

#include "data/data.h"
#include "env/env.h"
#include "utils/find_any.h"
#include "utils/quote.h"

namespace {

// The text under construction, with the quote state of its end always at hand: quotes
// that a value brings in count for what follows, without walking the text again.
class t_filled_text {
 public:
  explicit t_filled_text(std::size_t expected_size) { text_.reserve(expected_size); }
  void append(std::string_view text);
  int quote_state() const { return walk_.open(); }
  std::string take() { return std::move(text_); }

 private:
  std::string text_;
  t_quote_walk walk_;
};

// Room for the text of $?.
using t_number_text = char[16];

std::size_t kw_getvalue_by_str(const t_data &data, std::string_view str, t_filled_text &out);
std::string_view kw_getkey(std::string_view str);
bool kw_ends_key(char c);
std::string_view kw_getvalue(const t_data &data, std::string_view key, t_number_text &number);
std::size_t kw_longest_name(const t_data &data);

}  // namespace

// A $ right after an inserted value is expanded before the quote state is looked at again,
// so a quote opened by one value does not protect the reference that directly follows it.
std::string kw_env_filler(const t_data &data, std::string_view str) {
  t_filled_text out(str.size());
  std::size_t i = 0;
  while (i < str.size()) {
    const std::size_t dollar = std::min(str.find('$', i), str.size());
    out.append(str.substr(i, dollar - i));
    i = dollar;
    if (i == str.size()) break;
    if (out.quote_state() == 1) {
      out.append(str.substr(i++, 1));
      continue;
    }
    while (i < str.size() && str[i] == '$') i += kw_getvalue_by_str(data, str.substr(i), out);
  }
  return out.take();
}

void t_streamed_filler::text(std::string_view text) {
  for (const char c : text) put(c);
}

bool t_streamed_filler::finish() {
  if (after_dollar_ || in_name_) end_reference();
  return !failed_;
}

// One character, as kw_env_filler reads it: a reference starts at a $ outside single quotes, or
// right after a value; its name runs to the next $, ?, quote or the end, unless it is $ or ?.
void t_streamed_filler::put(char c) {
  if (after_dollar_) {
    after_dollar_ = false;
    if (c == '$' || c == '?') {
      name_[name_size_++] = c;
      return end_reference();
    }
    in_name_ = true;
  }
  if (in_name_ && !kw_ends_key(c)) {
    if (name_size_ == kLongestName) {
      overlong_ = true;
      return;
    }
    name_[name_size_++] = c;
    return;
  }
  if (in_name_) end_reference();
  if (c == '$' && (after_value_ || walk_.open() != 1)) {
    after_value_ = false;
    after_dollar_ = true;
    return;
  }
  after_value_ = false;
  write(std::string_view(&c, 1));
}

// A name longer than any in the store has no value: it need not be held whole.
void t_streamed_filler::end_reference() {
  t_number_text number;
  if (overlong_ && kw_longest_name(data_) >= kLongestName) failed_ = true;
  if (!overlong_) write(kw_getvalue(data_, std::string_view(name_, name_size_), number));
  in_name_ = false;
  overlong_ = false;
  name_size_ = 0;
  after_value_ = true;
}

void t_streamed_filler::write(std::string_view text) {
  for (const char c : text)
    if (kw_is_quote(c)) walk_.next(c);
  out_.text(text);
}

namespace {

// Only quote characters move the quote state: the walk need not see the others.
void t_filled_text::append(std::string_view text) {
  for (std::size_t i = kw_find_any(text, 0, '\'', '"'); i < text.size();
       i = kw_find_any(text, i + 1, '\'', '"'))
    walk_.next(text[i]);
  text_ += text;
}

// str starts with a $: appends the value of its reference and gives the reference's length.
std::size_t kw_getvalue_by_str(const t_data &data, std::string_view str, t_filled_text &out) {
  const std::string_view key = kw_getkey(str);
  t_number_text number;
  out.append(kw_getvalue(data, key, number));
  return key.size() + 1;
}

// The name after the $ runs to the next $, ?, quote or the end; $$ and $? are names of their own.
std::string_view kw_getkey(std::string_view str) {
  const std::string_view rest = str.substr(1);
  if (!rest.empty() && (rest.front() == '$' || rest.front() == '?')) return rest.substr(0, 1);
  const auto end = std::find_if(rest.begin(), rest.end(), kw_ends_key);
  return rest.substr(0, static_cast<std::size_t>(end - rest.begin()));
}

bool kw_ends_key(char c) {
  return c == '$' || c == '?' || kw_is_quote(c);
}

// The value is borrowed from the store, or from number for $?.
std::string_view kw_getvalue(const t_data &data, std::string_view key, t_number_text &number) {
  if (key == "?") {
    const auto written = std::to_chars(std::begin(number), std::end(number), data.exit_code);
    return std::string_view(number, static_cast<std::size_t>(written.ptr - number));
  }
  if (key == "$") return "PID";
  if (key.empty()) return "$";
  const std::string *value = get_value_by_key(key, data.env);
  return value ? std::string_view(*value) : std::string_view();
}

std::size_t kw_longest_name(const t_data &data) {
  std::size_t longest = 0;
  for (const t_env &variable : data.env) longest = std::max(longest, variable.key.size());
  return longest;
}

}  // namespace
