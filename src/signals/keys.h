// The record the keys' signal handler writes, and all it does. Ctrl-C and Ctrl-\ are kept here
// in the order they came; the main flow sees to them at each of its waits, and wherever what a
// key means changes (a line accepted, a here-document begun or ended, a program started), so a
// key is answered as it would have been the moment it came.
//
// What a handler may call, all of it async-signal-safe:
// - SIGINT, SIGQUIT: kw_record_key, which stores into lock-free atomics and, for Ctrl-C and a
//   write registered with kw_wake_on_ctrlc, calls fcntl; errno stays as it was.
// - SIGCHLD: kw_child_changed, which does nothing: it only ends the wait for the programs.
// - SIGHUP: the one handler that acts (shell/signals.cpp says why): kill, killpg, signal, raise.
//
// A wait lets the keys through only while it sleeps, with them held while it looks at the
// record, so that a key that comes just before the sleep still ends it: the waits for input
// (the editor's, the paste's, the reader's) in ppoll, the wait for programs in sigsuspend, and
// a FIFO's write is made non-blocking by the handler itself. Only a FIFO's open, which nothing
// but the signal can cut short, sees a key that came after its last look at the next key.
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
