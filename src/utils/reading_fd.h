// The descriptor a reading of lines reads, as it looks at it anew before every wait and read.
#pragma once

// A descriptor the reading does not own; none, for lines held in memory or while nothing is
// read; or taken away by Ctrl-C from the reading, which then ends.
class t_reading_fd {
 public:
  constexpr explicit t_reading_fd(int fd) : state_(t_state::open), fd_(fd) {}
  static constexpr t_reading_fd none() { return t_reading_fd(t_state::none); }
  static constexpr t_reading_fd taken_away() { return t_reading_fd(t_state::taken_away); }

  constexpr bool has_fd() const { return state_ == t_state::open; }
  constexpr bool is_taken_away() const { return state_ == t_state::taken_away; }
  // The descriptor; -1 without one.
  constexpr int get() const { return fd_; }
  constexpr void take_away() { *this = taken_away(); }

 private:
  enum class t_state { open, none, taken_away };
  constexpr explicit t_reading_fd(t_state state) : state_(state) {}

  t_state state_;
  int fd_ = -1;
};
