// Tab completion at a terminal, through the line editor.
#pragma once

// Tab completes the first word of a command (the start of the line, or after "|") to a built-in
// or a program found through PATH, or to a path name once the word holds a "/"; a name after "$"
// to a variable of the store; any other word to a file name. For a terminal only: off one the
// shell reads without the editor.
void kw_completion_setup();
