// Off a terminal, a key drops the line being read whole: the watch a reading keeps for it.
#pragma once

// Nothing is read that a key could drop; a line is read; or a key, SIGINT or SIGQUIT, dropped it.
class t_drop_watch {
 public:
  constexpr t_drop_watch() = default;

  // A line is read from now on; a key that dropped an earlier one is forgotten.
  constexpr void watch() { *this = t_drop_watch(t_state::reading); }
  constexpr void stop() { *this = t_drop_watch(); }
  // The first key while a line is read drops it; false when nothing is read that a key could
  // drop.
  constexpr bool drop(int key) {
    if (state_ == t_state::not_reading) return false;
    if (state_ == t_state::reading) *this = t_drop_watch(t_state::dropped, key);
    return true;
  }

  // A line is read and no key dropped it.
  constexpr bool reading() const { return state_ == t_state::reading; }
  constexpr bool dropped() const { return state_ == t_state::dropped; }
  // The key that dropped the line; 0 when none did.
  constexpr int key() const { return key_; }

 private:
  enum class t_state { not_reading, reading, dropped };
  constexpr explicit t_drop_watch(t_state state, int key = 0) : state_(state), key_(key) {}

  t_state state_ = t_state::not_reading;
  int key_ = 0;
};
