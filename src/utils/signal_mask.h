// Signals held back, or let through, for as long as a guard lives.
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

// A signal let through for as long as a guard lives, whether it was held back before or not.
class t_let_through {
 public:
  explicit t_let_through(int num) {
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, num);
    sigprocmask(SIG_UNBLOCK, &one, &saved_);
  }
  t_let_through(const t_let_through &) = delete;
  t_let_through &operator=(const t_let_through &) = delete;
  ~t_let_through() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }

 private:
  sigset_t saved_;
};
