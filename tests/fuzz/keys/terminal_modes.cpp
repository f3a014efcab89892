#include "terminal_modes.h"

#include <termios.h>

#include <charconv>
#include <vector>

namespace vorn_fuzz {
namespace {

// The hexadecimal words between colons; none when one is not such a word.
std::optional<std::vector<unsigned long>> words_of(std::string_view settings) {
  std::vector<unsigned long> words;
  while (true) {
    const std::size_t end = settings.find(':');
    const std::string_view word = settings.substr(0, end);
    unsigned long value = 0;
    const auto [rest, error] = std::from_chars(word.data(), word.data() + word.size(), value, 16);
    if (word.empty() || error != std::errc() || rest != word.data() + word.size())
      return std::nullopt;
    words.push_back(value);
    if (end == std::string_view::npos) return words;
    settings.remove_prefix(end + 1);
  }
}

std::string flag(bool on, const char *name) {
  return (on ? " " : " -") + std::string(name);
}

std::string character(unsigned char key) {
  if (key == 0) return "undef";
  if (key < 32) return {'^', static_cast<char>(key + '@')};
  return {static_cast<char>(key)};
}

}  // namespace

std::optional<t_modes> modes_in(std::string_view settings) {
  const std::optional<std::vector<unsigned long>> words = words_of(settings);
  // The input, output, control and local flags, then the control characters.
  constexpr std::size_t kFlagWords = 4;
  if (!words || words->size() <= kFlagWords + VINTR) return std::nullopt;
  const unsigned long output = (*words)[1];
  const unsigned long local = (*words)[3];
  return t_modes{(local & ECHO) != 0, (local & ICANON) != 0, (local & ISIG) != 0,
                 (output & OPOST) != 0, static_cast<unsigned char>((*words)[kFlagWords + VINTR])};
}

std::string describe(const t_modes &modes) {
  return (flag(modes.echo, "echo") + flag(modes.icanon, "icanon") + flag(modes.isig, "isig") +
          flag(modes.opost, "opost") + " intr " + character(modes.intr))
      .substr(1);
}

t_modes t_mode_change::applied_to(t_modes modes) const {
  modes.echo = echo.value_or(modes.echo);
  modes.icanon = icanon.value_or(modes.icanon);
  modes.isig = isig.value_or(modes.isig);
  modes.opost = opost.value_or(modes.opost);
  modes.intr = intr.value_or(modes.intr);
  return modes;
}

void t_expected_modes::lasting(std::string_view line, const t_mode_change &change) {
  modes_ = change.applied_to(modes_);
  set_by_ = "`" + std::string(line) + "`";
  changed_ = true;
}

// The first look found a new terminal's modes in them.
void t_expected_modes::back_to_first(std::string_view line) {
  modes_ = t_modes{};
  set_by_ = "`" + std::string(line) + "`";
  last_ = first_;
  changed_ = false;
}

std::optional<std::string> t_expected_modes::look(const std::string &settings) {
  std::optional<std::string> fault;
  const std::optional<t_modes> seen = modes_in(settings);
  if (!seen)
    fault = "the look at the modes found \"" + settings + "\", not what stty -g prints";
  else if (*seen != modes_)
    fault = "a program at the prompt is given " + describe(*seen) + " (" + settings + "), not " +
            describe(modes_) + " as " + set_by_ + " set them";
  else if (!changed_ && last_ && settings != *last_)
    fault = "the terminal's settings went from " + *last_ + " to " + settings +
            " with no stty that lasts";
  if (!first_) first_ = settings;
  last_ = settings;
  changed_ = false;
  return fault;
}

}  // namespace vorn_fuzz
