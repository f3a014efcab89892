#include "env/env_fill.h"

#include <algorithm>

#include "data/data.h"
#include "env/env.h"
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

std::size_t kw_getvalue_by_str(const t_data &data, std::string_view str, t_filled_text &out);
std::string_view kw_getkey(std::string_view str);
std::string kw_getvalue(const t_data &data, std::string_view key);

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

namespace {

// Only quote characters move the quote state: the walk need not see the others.
void t_filled_text::append(std::string_view text) {
  for (char c : text)
    if (kw_is_quote(c)) walk_.next(c);
  text_ += text;
}

// str starts with a $: appends the value of its reference and gives the reference's length.
std::size_t kw_getvalue_by_str(const t_data &data, std::string_view str, t_filled_text &out) {
  const std::string_view key = kw_getkey(str);
  out.append(kw_getvalue(data, key));
  return key.size() + 1;
}

// The name after the $ runs to the next $, ?, quote or the end; $$ and $? are names of their own.
std::string_view kw_getkey(std::string_view str) {
  const std::string_view rest = str.substr(1);
  if (!rest.empty() && (rest.front() == '$' || rest.front() == '?')) return rest.substr(0, 1);
  const auto end = std::find_if(rest.begin(), rest.end(),
                                [](char c) { return c == '$' || c == '?' || kw_is_quote(c); });
  return rest.substr(0, static_cast<std::size_t>(end - rest.begin()));
}

std::string kw_getvalue(const t_data &data, std::string_view key) {
  if (key == "?") return std::to_string(data.exit_code);
  if (key == "$") return "PID";
  if (key.empty()) return "$";
  const std::string *value = get_value_by_key(key, data.env);
  return value ? *value : std::string();
}

}  // namespace
