#include "data/signals.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "data/data.h"
#include "input/editor_library.h"
#include "input/source.h"
#include "libkwx/libkw/libkw.h"
#include "libkwx/printf/kw_printf.h"
#include "output/output.h"
#include "redirection/heredoc.h"
#include "utils/signal_mask.h"

namespace {

// Where a wait of the shell itself stands (an open or a write that waits for another process),
// as the handlers see it.
enum t_wait_state : sig_atomic_t { kNoWait, kWaiting, kWaitInterrupted };
volatile sig_atomic_t wait_state = kNoWait;
// The descriptor a waiting write writes to; -1 while an open waits.
volatile sig_atomic_t waiting_write = -1;
volatile sig_atomic_t children_signalled = 0;
enum t_line_state : sig_atomic_t { kNoLine, kLineRuns, kLineInterrupted };
volatile sig_atomic_t line_state = kNoLine;
volatile sig_atomic_t prompt_interrupts = 0;
// Written at start only, before any child: the signals the shell set for itself, and those it
// handles.
sigset_t own_dispositions;
sigset_t caught_signals;
// Changed only with the keys' signals held, so that a handler never sees it midway.
std::vector<pid_t> started_children;

// For as long as it lives, SIGINT no longer restarts the call it interrupts.
class t_sigint_interrupts {
 public:
  t_sigint_interrupts();
  t_sigint_interrupts(const t_sigint_interrupts &) = delete;
  t_sigint_interrupts &operator=(const t_sigint_interrupts &) = delete;
  ~t_sigint_interrupts() { sigaction(SIGINT, &restarting_, nullptr); }

 private:
  struct sigaction restarting_ = {};
};

// A handler leaves errno as it found it: the main flow may be about to read it.
class t_errno_kept {
 public:
  t_errno_kept() : saved_(errno) {}
  t_errno_kept(const t_errno_kept &) = delete;
  t_errno_kept &operator=(const t_errno_kept &) = delete;
  ~t_errno_kept() { errno = saved_; }

 private:
  const int saved_;
};

void start_wait(int fd);
bool end_wait();
bool interrupt_wait();
bool interrupt_line(int num);
bool line_accepted();
bool signal_running_child(int num);
bool passed_to_plain_reader(int num);

}  // namespace

void kw_ctrlc(int num) {
  const t_errno_kept kept;
  kw_input_drop_pasted();
  if (interrupt_wait()) {
    // The programs a built-in's write comes after end too, stopped ones included: the dropped
    // line waits for them.
    signal_running_child(num);
    return;
  }
  volatile sig_atomic_t *heredoc = kw_get_heredoc();
  if (*heredoc != -1) {
    // The here-document's pending read or wait fails, which ends the document. The next prompt
    // starts a line of its own, not after the "> " and the key's echo.
    close(*heredoc);
    *heredoc = -1;
    kw_putchar_fd('\n', 1);
    return;
  }
  if (passed_to_plain_reader(num)) return;
  if (interrupt_line(num)) {
    kw_putchar_fd('\n', 1);
    return;
  }
  if (!kw_input_uses_editor()) return;
  prompt_interrupts = prompt_interrupts + 1;
  const t_editor_library &editor = kw_editor_library();
  editor.rl_replace_line("", 0);
  editor.rl_on_new_line();
  kw_putchar_fd('\n', 1);
  editor.rl_redisplay();
}

void kw_quit(int num) {
  const t_errno_kept kept;
  kw_input_drop_pasted();
  // The shell's own wait for a FIFO is no program to quit: the key is left to the terminal.
  if (wait_state != kNoWait) return;
  if (passed_to_plain_reader(num)) return;
  // Nor is a here-document being read at a terminal: the line goes on, and only a program it
  // runs is quit.
  const bool reading_document = *kw_get_heredoc() != -1;
  if (reading_document ? signal_running_child(num) : interrupt_line(num)) {
    kw_printf("Quit (core dumped)\n");
    return;
  }
  if (!kw_input_uses_editor()) return;
  const t_editor_library &editor = kw_editor_library();
  editor.rl_replace_line("", 0);
  editor.rl_redisplay();
}

// A key pressed as the line was read, before this, has marked it already.
void kw_line_accepted() {
  sig_atomic_t none = kNoLine;
  __atomic_compare_exchange_n(&line_state, &none, kLineRuns, false, __ATOMIC_SEQ_CST,
                              __ATOMIC_SEQ_CST);
}

bool kw_line_interrupted() {
  return line_state == kLineInterrupted;
}

// The editor's mark of a line read goes first: a key in between finds no line.
void kw_line_done() {
  if (kw_input_uses_editor()) *kw_editor_library().rl_done = 0;
  line_state = kNoLine;
}

sig_atomic_t kw_prompt_interrupts() {
  return prompt_interrupts;
}

// An open is path-based: only the signal can end its wait, so it is made not to restart it.
int kw_open_interruptible(const char *path, int flags, mode_t mode) {
  // In command mode Ctrl-C is not the shell's to take, nor when its parent had it ignored.
  if (!kw_input_prompts() || !kw_catches(SIGINT)) return open(path, flags, mode);
  start_wait(-1);
  int fd = -1;
  {
    const t_sigint_interrupts interrupts;
    if (wait_state == kWaiting) fd = open(path, flags, mode);
  }
  if (end_wait()) return fd;
  if (fd != -1) close(fd);
  errno = EINTR;
  return -1;
}

// A write restarts after the handler as ever (switching that around every write of a built-in
// would cost two calls each); the handler makes its descriptor non-blocking instead, so that the
// restarted write fails at once if it would wait.
bool kw_write_interruptible(int fd, std::string_view bytes) {
  start_wait(fd);
  const bool written = wait_state == kWaiting && kw_write_all(fd, bytes);
  const int error = errno;
  if (!end_wait()) {
    errno = EINTR;
    return false;
  }
  errno = error;
  return written;
}

bool kw_children_signalled() {
  return children_signalled != 0;
}

void kw_children_waited() {
  const t_held_signals held({SIGINT, SIGQUIT});
  started_children.clear();
  children_signalled = 0;
}

void kw_make_room_for_child() {
  if (started_children.size() == started_children.capacity())
    started_children.reserve(std::max<std::size_t>(8, 2 * started_children.capacity()));
}

void kw_child_started(pid_t pid) {
  started_children.push_back(pid);
}

void kw_child_waited(pid_t pid) {
  const t_held_signals held({SIGINT, SIGQUIT});
  std::erase(started_children, pid);
}

// A group the shell leads holds only what it started, and what those started: the key stops a
// program's own children too, so all of them go on.
void kw_continue_children() {
  if (getpgrp() == getpid()) {
    kill(0, SIGCONT);
    return;
  }
  for (const pid_t pid : started_children) kill(pid, SIGCONT);
}

bool kw_catch_signal(int num, void (*handler)(int)) {
  struct sigaction inherited = {};
  if (sigaction(num, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) return false;
  signal(num, handler);
  sigaddset(&own_dispositions, num);
  sigaddset(&caught_signals, num);
  return true;
}

void kw_ignore_in_shell(int num, bool kept) {
  struct sigaction inherited = {};
  if (kept && sigaction(num, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) return;
  signal(num, SIG_IGN);
  sigaddset(&own_dispositions, num);
}

bool kw_catches(int num) {
  return sigismember(&caught_signals, num) == 1;
}

void kw_restore_signals_for_program() {
  for (int num = 1; num < NSIG; ++num)
    if (sigismember(&own_dispositions, num) == 1) signal(num, SIG_DFL);
}

namespace {

t_sigint_interrupts::t_sigint_interrupts() {
  struct sigaction interrupting = {};
  interrupting.sa_handler = kw_ctrlc;
  sigemptyset(&interrupting.sa_mask);
  sigaction(SIGINT, &interrupting, &restarting_);
}

// The descriptor is in place before a handler can see the wait.
void start_wait(int fd) {
  waiting_write = fd;
  wait_state = kWaiting;
}

// The state is taken back in one step after the call: a Ctrl-C that wrote its newline is always
// one that drops the line. For an open, one that comes after the check but before the call
// blocks is not seen by it; the next one is. True when no Ctrl-C came.
bool end_wait() {
  const bool waited = __atomic_exchange_n(&wait_state, kNoWait, __ATOMIC_SEQ_CST) == kWaiting;
  waiting_write = -1;
  return waited;
}

bool interrupt_wait() {
  if (wait_state != kWaiting) return false;
  wait_state = kWaitInterrupted;
  const int fd = waiting_write;
  if (fd != -1) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags != -1) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  }
  kw_putchar_fd('\n', 1);
  return true;
}

bool interrupt_line(int num) {
  if (!line_accepted()) return false;
  line_state = kLineInterrupted;
  signal_running_child(num);
  return true;
}

// The editor marks a line read before the shell can: from then on its handler of the keys is
// gone, or it sees to a key caught meanwhile only after it marked the line.
bool line_accepted() {
  if (line_state != kNoLine) return true;
  return kw_input_uses_editor() && *kw_editor_library().rl_done != 0;
}

// Only the most recent child is signalled; the rest of a pipeline gets the terminal's own signal.
// A stopped program cannot act on a signal: the line's programs are continued after it, so that
// they end as running ones do; another process of the group, the shell's parent's off a
// terminal, is none of the shell's business. child_pid stays
// set until the waiter is done, so a key pressed again while a program outlives the first one
// reaches it again instead of drawing a prompt nobody reads.
bool signal_running_child(int num) {
  const pid_t child = kw_get_data().child_pid;
  if (child <= 1) return false;
  kill(child, num);
  kw_continue_children();
  children_signalled = 1;
  return true;
}

// Without the editor, the plain reader drops the line or the document it is reading.
bool passed_to_plain_reader(int num) {
  return !kw_input_uses_editor() && kw_input_interrupt(num);
}

}  // namespace
