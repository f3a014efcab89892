// Readies the records the parser gave, in the line's order: each command's redirections left to
// right, then the program its name stands for, then the next command. Every file made, document
// read, message written and status set comes in that order.
#pragma once

struct t_data;

// ready: every command can be run, but those a failed redirection dropped. line_refused: a
// name was not found, a here-document could not be kept, or Ctrl-C ended a document or the wait
// for a file; the commands after that one are left as the parser gave them, their documents
// unread.
enum class t_prepared { ready, line_refused };

t_prepared kw_cmds_preparer(t_data &data);
