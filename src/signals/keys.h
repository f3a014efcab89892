// The record the keys' signal handler writes, and all it does. Ctrl-C and Ctrl-\ are kept here
// in the order they came; the main flow sees to them at each of its waits, and wherever what a
// key means changes (a line accepted, a here-document begun or ended, a program started), so a
// key is answered as it would have been the moment it came.
//
// The handler of the keys is kw_record_key, which stores into lock-free atomics and calls
// nothing: async-signal-safe, and errno stays. The hangup's handler is the one that acts, for
// the reason shell/signals.cpp gives; it calls kill, killpg, signal and raise alone.
//
// The waits for input (the editor's, the paste's, the reader's) let the keys through only inside
// ppoll, with them held while they look at the record, so that a key that comes just before the
// wait still ends it. The waits inside a call that takes no mask (a FIFO's open and write, the
// wait for programs) are cut short by a key, which restarts no call; one that comes after their
// last look but before the call waits is seen to when the call returns or the next key comes.
#pragma once

// For the handlers of SIGINT and SIGQUIT.
void kw_record_key(int num);
// For the handler of SIGCHLD, which the shell holds back but inside the wait for its programs:
// it records nothing, it only ends that wait.
void kw_child_changed(int num);

// A write that Ctrl-C must not leave waiting, or -1 for none: the handler makes fd non-blocking,
// which wakes the write also when the key came just before it began; the main flow ends the
// write when it sees to the key.
void kw_wake_on_ctrlc(int fd);
// Makes a waiting write fail at once where it would wait; async-signal-safe.
void kw_make_non_blocking(int fd);

// How many keys came since the shell started: a count that only grows, for what a key drops
// whenever it comes (a paste being read).
unsigned kw_keys_pressed();

// What the main flow does at a key; set once at start. Without it, keys are taken and dropped.
void kw_keys_answered_by(void (*answer)(int num));
// Answers every key recorded and not answered yet, in the order they came; each is answered
// once, and errno is kept. Whether there was one.
bool kw_see_to_keys();
// Whether a key waits to be answered: looked at with the keys held, before a wait.
bool kw_keys_waiting();
// Answers num at once, as if it came now: a key the editor found after it had taken a line.
void kw_answer_key(int num);
