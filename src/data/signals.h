// Ctrl-C and Ctrl-\: they end a here-document being read, pass the signal on to the running
// child, or clear the line at the prompt.
#pragma once

#include <sys/types.h>

#include <csignal>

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
