// Ctrl-C and Ctrl-\: they end a here-document being read or a wait of the shell itself, pass the
// signal on to the running child, or clear the line at the prompt.
#pragma once

// SIGINT.
void kw_ctrlc(int num);
// SIGQUIT.
void kw_quit(int num);
// SIGHUP at a terminal: the running programs are hung up too, then the shell ends by it.
void kw_hangup(int num);
// The line read is done with: a key pressed now is the prompt's again.
void kw_line_done();
