// Signals held back for as long as a guard lives.
#pragma once

#include <signal.h>

#include <initializer_list>

class t_held_signals {
 public:
  // Holds back the signals listed, in addition to those held already.
  explicit t_held_signals(std::initializer_list<int> signals) {
    sigset_t held;
    sigemptyset(&held);
    for (const int num : signals) sigaddset(&held, num);
    sigprocmask(SIG_BLOCK, &held, &saved_);
  }
  // Holds back every signal that can be held.
  struct t_all {};
  explicit t_held_signals(t_all) {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_SETMASK, &all, &saved_);
  }
  t_held_signals(const t_held_signals &) = delete;
  t_held_signals &operator=(const t_held_signals &) = delete;
  ~t_held_signals() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }

  // The mask as it was before: what a wait lets through.
  const sigset_t &saved() const { return saved_; }

 private:
  sigset_t saved_;
};
