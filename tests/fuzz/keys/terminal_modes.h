// The terminal's modes as a program started at the prompt is given them: what the key fuzzer
// follows of them, and what it expects of them after each line.
#pragma once

#include <termios.h>

#include <optional>
#include <string>
#include <string_view>

namespace vorn_fuzz {

// The modes that decide how keys reach the shell and its programs, and how output looks.
struct t_modes {
  bool echo = true;
  bool icanon = true;
  bool isig = true;
  bool opost = true;
  unsigned char intr = 3;  // Ctrl-C

  bool operator==(const t_modes &) const = default;
};

// What a stty that succeeds changes; the rest stays as it was.
struct t_mode_change {
  std::optional<bool> echo = std::nullopt;
  std::optional<bool> icanon = std::nullopt;
  std::optional<bool> isig = std::nullopt;
  std::optional<bool> opost = std::nullopt;
  std::optional<unsigned char> intr = std::nullopt;

  t_modes applied_to(t_modes modes) const;
};

// What a session's terminal must give the next program at the prompt: a new terminal's modes
// until a stty lasts, then that stty's; the whole settings as the last look found them, as long
// as no stty lasted since.
class t_expected_modes {
 public:
  // A line that ran stty with success: its change lasts.
  void lasting(std::string_view line, const t_mode_change &change);
  // A line that ran stty with the settings of the session's first look.
  void back_to_first(std::string_view line);
  // The settings of the session's first look, once it was made.
  const std::optional<std::string> &first() const { return first_; }
  // Whether the keys work as at a new terminal: Ctrl-C signals, lines are echoed and edited.
  bool keys_work() const { return modes_ == t_modes{}; }
  // Takes the settings a program at the prompt was given: the fault in them, if any.
  std::optional<std::string> look(const termios &settings);

 private:
  t_modes modes_;
  // The line whose stty set them last.
  std::string set_by_ = "a new terminal";
  bool changed_ = false;
  std::optional<std::string> first_;
  std::optional<std::string> last_;
};

}  // namespace vorn_fuzz
