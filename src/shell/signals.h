// What Ctrl-C and Ctrl-\ do, seen to by the main flow once the handler recorded them: they end a
// here-document being read or a wait of the shell itself, pass the signal on to the running
// child, or clear the line at the prompt.
#pragma once

// Hands kw_ctrlc and kw_quit the keys the handlers record.
void kw_answer_keys();
// SIGINT, seen to.
void kw_ctrlc(int num);
// SIGQUIT, seen to.
void kw_quit(int num);
// SIGHUP at a terminal: the running programs are hung up too, then the shell ends by it.
void kw_hangup(int num);
// The line read is done with: a key pressed now is the prompt's again.
void kw_line_done();
