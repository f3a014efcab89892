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
