#include "execution/running.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "data/data.h"
#include "utils/signal_mask.h"

namespace {

enum t_line_state : sig_atomic_t { kNoLine, kLineRuns, kLineInterrupted };
volatile sig_atomic_t line_state = kNoLine;
volatile sig_atomic_t children_signalled = 0;
// Grown and emptied only with the keys' signals held, so that a handler never sees it midway; a
// child waited for is 0 in it, a word a handler sees written whole.
std::vector<pid_t> started_children;

}  // namespace

void kw_line_accepted() {
  sig_atomic_t none = kNoLine;
  __atomic_compare_exchange_n(&line_state, &none, kLineRuns, false, __ATOMIC_SEQ_CST,
                              __ATOMIC_SEQ_CST);
}

bool kw_line_interrupted() {
  return line_state == kLineInterrupted;
}

void kw_line_ended() {
  line_state = kNoLine;
}

bool kw_line_runs() {
  return line_state != kNoLine;
}

void kw_mark_line_interrupted() {
  line_state = kLineInterrupted;
}

// Only the most recent child is signalled; the rest of a pipeline gets the terminal's own signal.
// A stopped program cannot act on a signal: the line's programs are continued after it, so that
// they end as running ones do; another process of the group, the shell's parent's off a
// terminal, is none of the shell's business. child_pid stays set until the waiter is done, so a
// key pressed again while a program outlives the first one reaches it again instead of drawing a
// prompt nobody reads.
bool kw_signal_running_child(int num) {
  const pid_t child = kw_get_data().child_pid;
  if (child <= 1) return false;
  kill(child, num);
  kw_continue_children();
  children_signalled = 1;
  return true;
}

bool kw_children_signalled() {
  return children_signalled != 0;
}

// A line of built-ins started nothing: it costs no call.
void kw_children_waited() {
  children_signalled = 0;
  if (started_children.empty()) return;
  const t_held_signals held({SIGINT, SIGQUIT});
  started_children.clear();
}

void kw_make_room_for_child() {
  if (started_children.size() == started_children.capacity())
    started_children.reserve(std::max<std::size_t>(8, 2 * started_children.capacity()));
}

void kw_child_started(pid_t pid) {
  started_children.push_back(pid);
}

// Its number may be another process's from now on.
void kw_child_waited(pid_t pid) {
  std::replace(started_children.begin(), started_children.end(), pid, 0);
}

// A group the shell leads holds only what it started, and what those started: the key stops a
// program's own children too, so all of them go on.
void kw_continue_children() {
  if (getpgrp() == getpid()) {
    kill(0, SIGCONT);
    return;
  }
  for (const pid_t pid : started_children)
    if (pid > 0) kill(pid, SIGCONT);
}
