/*
 * Reduces a termios to the few modes that are followed and to a full text of its settings, and
 * checks both at each look. The lines that change modes must be recorded before the look that
 * follows them, since a look compares against the expected modes and then ends the allowance for
 * changed settings.
 */
#include "terminal_modes.h"

#include <termios.h>

#include <cstdio>

namespace vorn_fuzz {
namespace {

std::string flag(bool on, const char *name) {
  return (on ? " " : " -") + std::string(name);
}

std::string character(unsigned char key) {
  if (key == 0) return "undef";
  // Control keys are shown by the letter 64 above them: 3 + 64 is 67, so Ctrl-C gives "^C".
  if (key < 32) return {'^', static_cast<char>(key + '@')};
  return {static_cast<char>(key)};
}

t_modes modes_in(const termios &settings) {
  return t_modes{(settings.c_lflag & ECHO) != 0, (settings.c_lflag & ICANON) != 0,
                 (settings.c_lflag & ISIG) != 0, (settings.c_oflag & OPOST) != 0,
                 settings.c_cc[VINTR]};
}

// As `stty -g` prints them, and takes them back: the four flag words, then every control character,
// in hexadecimal between colons.
std::string settings_text(const termios &settings) {
  std::string text;
  char word[24];
  for (const tcflag_t flags :
       {settings.c_iflag, settings.c_oflag, settings.c_cflag, settings.c_lflag}) {
    std::snprintf(word, sizeof word, ":%lx", static_cast<unsigned long>(flags));
    text += word;
  }
  for (const cc_t key : settings.c_cc) {
    std::snprintf(word, sizeof word, ":%x", static_cast<unsigned>(key));
    text += word;
  }
  // Each word was written with a colon before it; the first colon goes.
  return text.substr(1);
}

// In stty's words: "echo -icanon isig opost intr ^C".
std::string describe(const t_modes &modes) {
  return (flag(modes.echo, "echo") + flag(modes.icanon, "icanon") + flag(modes.isig, "isig") +
          flag(modes.opost, "opost") + " intr " + character(modes.intr))
      .substr(1);
}

}  // namespace

t_modes t_mode_change::applied_to(t_modes modes) const {
  // An option holding false still counts as set, so only an empty one keeps the old mode.
  modes.echo = echo.value_or(modes.echo);
  modes.icanon = icanon.value_or(modes.icanon);
  modes.isig = isig.value_or(modes.isig);
  modes.opost = opost.value_or(modes.opost);
  modes.intr = intr.value_or(modes.intr);
  return modes;
}

void t_expected_modes::lasting(std::string_view line, const t_mode_change &change) {
  // Changes add up between looks: echo off, then icanon off, expects both off, though only the
  // last line is named.
  modes_ = change.applied_to(modes_);
  set_by_ = "`" + std::string(line) + "`";
  changed_ = true;
}

// The first look found a new terminal's modes in them.
void t_expected_modes::back_to_first(std::string_view line) {
  modes_ = t_modes{};
  set_by_ = "`" + std::string(line) + "`";
  // With the change flag cleared, the next look must find the first look's settings again in full,
  // not just the same modes.
  last_ = first_;
  changed_ = false;
}

std::optional<std::string> t_expected_modes::look(const termios &given) {
  std::optional<std::string> fault;
  const t_modes seen = modes_in(given);
  const std::string settings = settings_text(given);
  if (seen != modes_)
    fault = "a program at the prompt is given " + describe(seen) + " (" + settings + "), not " +
            describe(modes_) + " as " + set_by_ + " set them";
  else if (!changed_ && last_ && settings != *last_)
    fault = "the terminal's settings went from " + *last_ + " to " + settings +
            " with no stty that lasts";
  if (!first_) first_ = settings;
  // Stored even after a fault, so that one stray change of the other settings is not reported
  // again at each later look.
  last_ = settings;
  changed_ = false;
  return fault;
}

}  // namespace vorn_fuzz
