// What the signal handlers know of the line being run: whether one runs, whether a key dropped
// it, and the programs it started.
#pragma once

#include <sys/types.h>

// A line runs from the moment it is read to the end of what it started. A key pressed meanwhile,
// also before its first program starts, drops the line: its programs get the signal, the ones
// not started yet never start, and the prompt comes back once everything it started has ended.
// A key pressed as the line was read, before kw_line_accepted, has marked it already.
void kw_line_accepted();
bool kw_line_interrupted();
void kw_line_ended();
// For the handlers.
bool kw_line_runs();
void kw_mark_line_interrupted();

// Passes num on to the most recent child, if one may run, and continues the line's programs;
// whether there was one. Safe in a signal handler.
bool kw_signal_running_child(int num);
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
void kw_child_waited(pid_t pid);
// Continues each of them (any of them may have stopped), with their own children when the shell
// leads its group; safe in a signal handler.
void kw_continue_children();
