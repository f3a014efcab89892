// Ctrl-C and Ctrl-\: they end a here-document being read, pass the signal on to the running
// child, or clear the line at the prompt.
#pragma once

// SIGINT.
void kw_ctrlc(int num);
// SIGQUIT.
void kw_quit(int num);
