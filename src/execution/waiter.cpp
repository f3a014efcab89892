#include "execution/waiter.h"

#include <sys/wait.h>

#include <cerrno>
#include <csignal>

#include "data/data.h"
#include "directory/directory.h"
#include "execution/running.h"
#include "libkwx/libkw/libkw.h"
#include "output/message.h"
#include "signals/keys.h"
#include "utils/signal_dispositions.h"
#include "utils/signal_mask.h"

namespace {

pid_t kw_next_change(pid_t pid, int &status);
pid_t kw_wait_for_change(pid_t pid, int &status, int options);
bool kw_left_the_modes(int status);
void kw_answer_the_key(int num);

}  // namespace

void kw_cmds_waiter(t_data &data) {
  {
    const t_programs_foreground foreground;
    for (const t_cmd &cmd : data.line.cmds) {
      if (cmd.own_cmd || cmd.pid <= 0) continue;
      int status = 0;
      if (!kw_wait_child(cmd.pid, status)) continue;
      if (WIFSIGNALED(status))
        data.exit_code = WTERMSIG(status) == SIGKILL ? 131 : 130;
      else
        data.exit_code = WEXITSTATUS(status);
    }
  }
  // The shell had not the terminal: the key's answer is given now, once, unless the shell
  // itself saw to a key of this line and answered it then. The programs of a dropped line were
  // waited for before.
  const int key = kw_key_that_ended_a_program();
  if (key != 0 && kw_line_has_group() && !kw_line_interrupted()) kw_answer_the_key(key);
  kw_children_waited();
}

// Off a terminal a stop before any key is left alone: the key, when it comes, continues the
// child itself. Ctrl-Z stops the line's programs, which nothing could take up later, and so does
// any stop at a terminal: they go on at once, all of them, for one left stopped may hold up the
// one waited for. At a terminal any program of the line may stop while another is waited for:
// the shell waits for whichever of its children changes first, and keeps the end of one that
// ends before its turn.
bool kw_wait_child(pid_t pid, int &status) {
  kw_directory_aged();
  if (const std::optional<int> ended = kw_child_end(pid)) {
    status = *ended;
    return true;
  }
  const bool any = kw_stops_continued_at_once();
  while (true) {
    // A key is passed on to the programs, and the child it signalled is waited for on.
    const pid_t changed = kw_next_change(any ? -1 : pid, status);
    if (changed == -1) return false;
    if (kw_left_the_modes(status)) kw_get_data().input->program_signalled();
    if (!WIFSTOPPED(status)) {
      kw_child_ended(changed, status);
      if (any) kw_follow_a_hangup();
      if (changed == pid) return true;
      continue;
    }
    if (WSTOPSIG(status) == SIGTTIN || WSTOPSIG(status) == SIGTTOU) kw_give_terminal_back_to_line();
    if (kw_children_signalled() || WSTOPSIG(status) == SIGTSTP || any) kw_continue_children();
  }
}

namespace {

// Waits for a change of pid (any child for -1), seeing to the keys that come meanwhile. Where
// the shell catches them, it sleeps with them and SIGCHLD let through in one step, so that a key
// or a change that comes just before the sleep still ends it; without its handlers (command
// mode) there is nothing to see to.
pid_t kw_next_change(pid_t pid, int &status) {
  if (!kw_catches(SIGCHLD)) return kw_wait_for_change(pid, status, WUNTRACED);
  while (true) {
    kw_see_to_keys();
    const t_held_signals held({SIGINT, SIGQUIT});
    if (kw_keys_waiting()) continue;
    const pid_t changed = kw_wait_for_change(pid, status, WUNTRACED | WNOHANG);
    if (changed != 0) return changed;
    sigset_t sleeping = held.saved();
    sigdelset(&sleeping, SIGCHLD);
    sigsuspend(&sleeping);
  }
}

// waitpid, past the signals that cut it short.
pid_t kw_wait_for_change(pid_t pid, int &status, int options) {
  while (true) {
    const pid_t changed = waitpid(pid, &status, options);
    if (changed != -1 || errno != EINTR) return changed;
  }
}

// A program that a signal ended or stopped may have left the terminal's modes as it had them for
// itself. One stopped for touching the terminal from the background (before the line's group had
// it) was stopped instead of doing so.
bool kw_left_the_modes(int status) {
  if (WIFSIGNALED(status)) return true;
  return WIFSTOPPED(status) && WSTOPSIG(status) != SIGTTOU && WSTOPSIG(status) != SIGTTIN;
}

// As the shell answers Ctrl-C and Ctrl-\ at a running program.
void kw_answer_the_key(int num) {
  if (num == SIGINT)
    kw_putchar_fd('\n', 1);
  else
    kw_message(1, "Quit (core dumped)\n");
  kw_get_data().input->key_ended_programs();
}

}  // namespace
