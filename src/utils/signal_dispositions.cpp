#include "utils/signal_dispositions.h"

#include <signal.h>

namespace {

// Written at start only, before any child: the signals whose disposition the shell set for
// itself, those of them it handles, and the signals its parent held back.
sigset_t own_dispositions;
sigset_t caught_signals;
sigset_t inherited_mask;

bool kw_ignored_at_start(int num);

}  // namespace

bool kw_catch_signal(int num, void (*handler)(int), bool restarts) {
  if (kw_ignored_at_start(num)) return false;
  struct sigaction action = {};
  action.sa_handler = handler;
  action.sa_flags = restarts ? SA_RESTART : 0;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, num);
  sigaction(num, &action, nullptr);
  sigaddset(&own_dispositions, num);
  sigaddset(&caught_signals, num);
  return true;
}

void kw_ignore_in_shell(int num) {
  if (kw_ignored_at_start(num)) return;
  signal(num, SIG_IGN);
  sigaddset(&own_dispositions, num);
}

bool kw_catches(int num) {
  return sigismember(&caught_signals, num) == 1;
}

void kw_keep_inherited_mask() {
  sigprocmask(SIG_SETMASK, nullptr, &inherited_mask);
}

// A stop that reached the child while it held every signal (its group told to stop for a
// neighbour's touch of the terminal, a key) would stop it before execve, where a shell that
// waits for that could never continue it; at a terminal it would be continued at once anyway.
// Ignoring a signal throws away what is pending of it.
void kw_restore_signals_for_program() {
  for (int num = 1; num < NSIG; ++num) {
    if (sigismember(&own_dispositions, num) != 1) continue;
    if (num == SIGTSTP || num == SIGTTIN || num == SIGTTOU) signal(num, SIG_IGN);
    signal(num, SIG_DFL);
  }
  sigprocmask(SIG_SETMASK, &inherited_mask, nullptr);
}

namespace {

bool kw_ignored_at_start(int num) {
  struct sigaction inherited = {};
  return sigaction(num, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN;
}

}  // namespace
