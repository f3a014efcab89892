#include "execution/running.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "data/line_run.h"
#include "signals/keys.h"
#include "utils/signal_mask.h"

namespace {

// Set once at start: whether the programs of each line run in a group of their own.
bool own_groups = false;

void signal_programs(int num);

}  // namespace

void kw_programs_get_own_groups() {
  own_groups = true;
}

pid_t kw_group_to_join() {
  return own_groups ? kw_line_run().group : -1;
}

void kw_group_led_by(pid_t pid) {
  t_line_run &line = kw_line_run();
  if (own_groups && line.group == 0) line.group = pid;
}

void kw_terminal_handed() {
  kw_line_run().terminal_handed = own_groups;
}

bool kw_line_has_group() {
  return kw_line_run().group > 0;
}

// The shell ignores SIGTTOU at a terminal: it may hand the terminal on from the background.
t_programs_foreground::t_programs_foreground() {
  const t_line_run &line = kw_line_run();
  if (line.group > 0 && !line.terminal_handed) tcsetpgrp(0, line.group);
}

t_programs_foreground::~t_programs_foreground() {
  if (kw_line_run().group > 0 && tcgetpgrp(0) != getpgrp()) tcsetpgrp(0, getpgrp());
}

void kw_line_accepted() {
  t_line_run &line = kw_line_run();
  if (line.state == t_line_state::none) line.state = t_line_state::runs;
}

bool kw_line_interrupted() {
  kw_see_to_keys();
  return kw_line_run().state == t_line_state::interrupted;
}

void kw_line_ended() {
  kw_line_run().state = t_line_state::none;
}

bool kw_line_runs() {
  return kw_line_run().state != t_line_state::none;
}

void kw_mark_line_interrupted() {
  kw_line_run().state = t_line_state::interrupted;
}

// A stopped program cannot act on a signal: the line's programs are continued after it, so that
// they end as running ones do. The last child stays set until the waiter is done, so a key pressed
// again while a program outlives the first one reaches it again instead of drawing a prompt
// nobody reads.
bool kw_signal_running_child(int num) {
  if (kw_line_run().last_child <= 1) return false;
  signal_programs(num);
  kw_continue_children();
  kw_line_run().children_signalled = true;
  return true;
}

void kw_hang_up_children() {
  if (kw_line_run().last_child <= 1) return;
  signal_programs(SIGHUP);
  kw_continue_children();
}

// A program of the line that took the terminal for a group of its own (a shell of its own) ends
// with it; the rest of the line hears of the hangup from the shell, which nobody may have told
// when it leads no session.
void kw_follow_a_hangup() {
  pollfd terminal{0, 0, 0};
  if (poll(&terminal, 1, 0) == 1 && (terminal.revents & POLLHUP) != 0) kw_hang_up_children();
}

bool kw_children_signalled() {
  return kw_line_run().children_signalled;
}

// A line of built-ins started nothing: it costs no call.
void kw_children_waited() {
  t_line_run &line = kw_line_run();
  line.last_child = 0;
  line.children_signalled = false;
  line.group = 0;
  line.terminal_handed = false;
  line.ended_by_key = 0;
  if (line.started.empty()) return;
  const t_held_signals held({SIGINT, SIGQUIT, SIGHUP});
  line.started.clear();
}

void kw_make_room_for_child() {
  std::vector<t_started> &started = kw_line_run().started;
  if (started.size() == started.capacity())
    started.reserve(std::max<std::size_t>(8, 2 * started.capacity()));
}

void kw_child_started(pid_t pid) {
  kw_line_run().started.push_back({pid, pid, std::nullopt});
}

void kw_last_child_is(pid_t pid) {
  kw_line_run().last_child = pid;
}

// Its number may be another process's from now on.
void kw_child_ended(pid_t pid, int status) {
  for (t_started &started : kw_line_run().started) {
    if (started.child != pid) continue;
    started.pid = 0;
    started.ended = status;
  }
  if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGINT || WTERMSIG(status) == SIGQUIT))
    kw_line_run().ended_by_key = WTERMSIG(status);
}

std::optional<int> kw_child_end(pid_t pid) {
  for (const t_started &started : kw_line_run().started)
    if (started.child == pid) return started.ended;
  return std::nullopt;
}

int kw_key_that_ended_a_program() {
  return kw_line_run().ended_by_key;
}

// The line's group holds only what it started, and what those started: Ctrl-Z stops a
// program's own children too, so all of them go on, and so does a program that left the group.
// Any other group, the shell's own among them, may hold processes the shell never started.
void kw_continue_children() {
  const t_line_run &line = kw_line_run();
  if (line.group > 0) killpg(line.group, SIGCONT);
  for (const t_started &started : line.started)
    if (started.pid > 0) kill(started.pid, SIGCONT);
}

// A program stopped for touching the terminal from the background, once the shell's own group
// has it again (a job-control parent brought the shell back to the foreground), gets it.
void kw_give_terminal_back_to_line() {
  const t_line_run &line = kw_line_run();
  if (line.group > 0 && tcgetpgrp(0) == getpgrp()) tcsetpgrp(0, line.group);
}

bool kw_stops_continued_at_once() {
  return own_groups;
}

namespace {

// Off a terminal only the most recent child is signalled, as a terminal's key would reach the
// rest of a pipeline; at one the shell has the terminal while it works, and passes the signal on
// to the whole group, and to a program that left it.
void signal_programs(int num) {
  const t_line_run &line = kw_line_run();
  if (line.group <= 0) {
    kill(line.last_child, num);
    return;
  }
  killpg(line.group, num);
  for (const t_started &started : line.started)
    if (started.pid > 0) kill(started.pid, num);
}

}  // namespace
