// The shell's own dispositions, taken at start. A signal its parent had ignored stays ignored:
// the shell sets no handler for it, and its programs start with it ignored.
#pragma once

// Sets handler for num, unless num was ignored; whether it did. A call that the signal interrupts
// is restarted after the handler unless restarts is false: then every wait of the shell's own
// that it may interrupt retries it, and the one that is to give way sees the handler's mark.
bool kw_catch_signal(int num, void (*handler)(int), bool restarts);
// Ignores num in the shell alone: its programs start with the default action, or, when the
// parent had num ignored, with it ignored still.
void kw_ignore_in_shell(int num);
// Whether the shell's own handler takes num.
bool kw_catches(int num);
// Taken at start, before any handler is set: the signals held back then are those every program
// starts with, whatever the shell (or the line editor, at a key) holds back since.
void kw_keep_inherited_mask();
// In a started child before execve, with every signal held: what the shell set for itself goes
// back to the default, so that no handler of the shell's runs in the child, then the signals are
// held back as they were at start.
void kw_restore_signals_for_program();
