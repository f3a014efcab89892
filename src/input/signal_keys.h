// The terminal's keys that signal (Ctrl-C, Ctrl-\, Ctrl-Z) read as bytes for a while. The
// terminal sends their signal as it takes the key in, and throws away what was not read yet: a
// byte read about then may have come before the key or after it, and nothing tells which. Read
// as bytes, each key comes in its place among the others.
#pragma once

#include <termios.h>

#include <array>

class t_signal_keys_as_bytes {
 public:
  // Takes the keys from the terminal fd, unless they are no signals there to begin with (then
  // they are plain keys, and stay so).
  explicit t_signal_keys_as_bytes(int fd);
  t_signal_keys_as_bytes(const t_signal_keys_as_bytes &) = delete;
  t_signal_keys_as_bytes &operator=(const t_signal_keys_as_bytes &) = delete;
  // Gives the keys back to the terminal.
  ~t_signal_keys_as_bytes();

  // Takes them again: the editor's handling of a signal puts its own modes back.
  void take_again();
  // Gives them back, unless bytes wait to be read, which may have come while they were taken:
  // then false, and they are taken again.
  bool give_back_unless_waiting();
  // SIGINT, SIGQUIT or SIGTSTP for the byte of a key taken; else 0.
  int signal_of(unsigned char byte) const;

 private:
  bool send_signals(bool on);

  const int fd_;
  bool taken_ = false;
  // The bytes of the keys, in the order of kSignals.
  std::array<cc_t, 3> keys_ = {};
};
