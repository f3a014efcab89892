// What the keys find of the line being run: whether one runs, whether a key dropped it, and the
// programs it started.
#pragma once

#include <sys/types.h>

#include <optional>

// A line runs from the moment it is read to the end of what it started. A key pressed meanwhile,
// also before its first program starts, drops the line: its programs get the signal, the ones
// not started yet never start, and the prompt comes back once everything it started has ended.
// A key pressed as the line was read, before kw_line_accepted, has marked it already.
void kw_line_accepted();
// The keys that came are seen to first.
bool kw_line_interrupted();
void kw_line_ended();
// For the keys.
bool kw_line_runs();
void kw_mark_line_interrupted();

// At a terminal the shell leads: from now on the programs of each line run in a process group
// of their own, which has the terminal while the shell waits for them, so that what they do to
// their group reaches only themselves.
void kw_programs_get_own_groups();
// The group the next program joins: 0 when it is to lead a new one, -1 when programs stay in
// the shell's group. Read between vfork and execve.
pid_t kw_group_to_join();
// The line's first program leads the line's group.
void kw_group_led_by(pid_t pid);
// The line's last command was a program, which handed the terminal to the line's group itself.
void kw_terminal_handed();
// Whether the line's programs run in a group of their own.
bool kw_line_has_group();
// The terminal is the line's programs' while the shell waits for them, and the shell's again
// once it is done, whoever took it meanwhile. A program that took it from the line's group (a
// shell with job control, for its own programs) keeps it until then.
class t_programs_foreground {
 public:
  t_programs_foreground();
  t_programs_foreground(const t_programs_foreground &) = delete;
  t_programs_foreground &operator=(const t_programs_foreground &) = delete;
  ~t_programs_foreground();
};

// Passes num on to the line's programs: at a terminal their group, off one the most recent
// child, if one may run; then continues them. Whether there was one.
bool kw_signal_running_child(int num);
// The terminal went away: the line's programs get SIGHUP, and SIGCONT so that a stopped one
// sees it. Safe in a signal handler.
void kw_hang_up_children();
// A program of the line ended: when the terminal went away meanwhile, the rest of the line is
// hung up too.
void kw_follow_a_hangup();
// Ctrl-C or Ctrl-\ was passed on to the programs of the line since the waiter was last done:
// one that stops after that is to be continued, so that the shell does not wait for it for good.
bool kw_children_signalled();
// The waiter is done with the line's programs.
void kw_children_waited();

// The programs the line started and that were not waited for yet: the ones a key continues, and
// none else. Room is made before a start, with Ctrl-C and Ctrl-\ held, and may throw
// std::bad_alloc; a started child is then recorded, with them held still, without allocating.
void kw_make_room_for_child();
void kw_child_started(pid_t pid);
// The most recent start: its pid, or -1 when it failed.
void kw_last_child_is(pid_t pid);
// A started child ended with status; its end is kept for its turn in the line.
void kw_child_ended(pid_t pid, int status);
// The status a started child ended with, once it ended.
std::optional<int> kw_child_end(pid_t pid);
// SIGINT or SIGQUIT, when one of them ended a program of the line; else 0.
int kw_key_that_ended_a_program();
// A program was stopped for touching the terminal while the shell's own group had it.
void kw_give_terminal_back_to_line();
// Continues them (any of them may have stopped): at a terminal their whole group, with their
// own children, off one each by its pid. Safe in a signal handler.
void kw_continue_children();
// Whether a program stopped by any signal is continued at once: at a terminal nothing else
// could take it up, and it holds the terminal.
bool kw_stops_continued_at_once();
