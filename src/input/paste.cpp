#include "input/paste.h"

#include <algorithm>
#include <utility>

namespace {

// A line end that next has made the 0 byte after its part is still one.
constexpr std::string_view kLineEnds("\r\n\0", 3);

// Just past the line end at line_end. A terminal sends "\r" for Enter, but a text pasted from
// elsewhere may end its lines with "\r\n": one line end, as in a script. The text holds no 0 byte
// of its own, so a pair that next made two 0 bytes is still one.
std::size_t past_line_end(const std::string &text, std::size_t line_end) {
  const bool pair = line_end + 1 < text.size() &&
                    (text[line_end] == '\r' ? text[line_end + 1] == '\n'
                                            : text[line_end] == '\0' && text[line_end + 1] == '\0');
  return line_end + (pair ? 2 : 1);
}

}  // namespace

void t_pasted_lines::hold(std::string text, unsigned drops_before) {
  std::erase(text, '\0');
  text_ = std::move(text);
  used_ = 0;
  seen_drops_ = drops_before;
}

bool t_pasted_lines::next(t_pasted_part &part, std::size_t &end) {
  if (seen_drops_ != drops()) {
    seen_drops_ = drops();
    used_ = text_.size();
  }
  if (used_ == text_.size()) {
    // A long paste is not kept for longer than it is used.
    std::string().swap(text_);
    used_ = 0;
    return false;
  }
  const std::size_t line_end = std::min(text_.find_first_of(kLineEnds, used_), text_.size());
  part.whole = line_end < text_.size();
  end = part.whole ? past_line_end(text_, line_end) : line_end;
  std::fill(text_.begin() + static_cast<std::ptrdiff_t>(line_end),
            text_.begin() + static_cast<std::ptrdiff_t>(end), '\0');
  part.text = std::string_view(text_).substr(used_, line_end - used_);
  return true;
}
