// Ctrl-C and Ctrl-\: they end a here-document being read or a wait of the shell itself, pass the
// signal on to the running child, or clear the line at the prompt.
#pragma once

#include <sys/types.h>

#include <csignal>
#include <string_view>

// SIGINT.
void kw_ctrlc(int num);
// SIGQUIT.
void kw_quit(int num);
// A line runs from the moment it is read to the end of what it started. A key pressed meanwhile,
// also before its first program starts, drops the line: its programs get the signal, the ones
// not started yet never start, and the prompt comes back once everything it started has ended.
void kw_line_accepted();
bool kw_line_interrupted();
void kw_line_done();
// How many times Ctrl-C has cleared the line at the prompt: a question the line editor asks
// about that line is over once this changes.
sig_atomic_t kw_prompt_interrupts();

// open(2) for a redirection's file, which may wait (a FIFO whose other end nobody holds): Ctrl-C
// ends the wait like a running program's, with a newline only, and then -1 with errno EINTR is
// given, also when the open had just succeeded. Ctrl-\ leaves it waiting.
int kw_open_interruptible(const char *path, int flags, mode_t mode);
// kw_write_all to a descriptor of the line's own, which may wait (a FIFO whose reader does not
// read): Ctrl-C ends the wait in the same way, and false with errno EINTR is given, also when
// the write had just been done. The descriptor is left non-blocking then.
bool kw_write_interruptible(int fd, std::string_view bytes);

// Ctrl-C or Ctrl-\ was passed on to the programs of the line since the waiter was last done:
// one that stops after that is to be continued, so that the shell does not wait for it for good.
bool kw_children_signalled();
// The waiter is done with the line's programs.
void kw_children_waited();

// The programs the line started and that were not waited for yet: the ones a key continues, and
// none else. Each is called with Ctrl-C and Ctrl-\ held. Room is made before a start, and may
// throw std::bad_alloc; a started child is then recorded without allocating.
void kw_make_room_for_child();
void kw_child_started(pid_t pid);
void kw_child_waited(pid_t pid);
// Continues each of them (any of them may have stopped), with their own children when the shell
// leads its group; safe in a signal handler.
void kw_continue_children();

// The shell's own dispositions, taken at start. A signal its parent had ignored stays ignored:
// the shell sets no handler for it, and its programs start with it ignored.
// Sets handler for num, unless num was ignored; whether it did.
bool kw_catch_signal(int num, void (*handler)(int));
// Ignores num in the shell alone: its programs start with the default action, or, when kept is
// true and the parent had num ignored, with it ignored still.
void kw_ignore_in_shell(int num, bool kept);
// Whether the shell's own handler takes num.
bool kw_catches(int num);
// In a started child before execve, with every signal held: what the shell set for itself goes
// back to the default, so that no handler of the shell's runs in the child.
void kw_restore_signals_for_program();
