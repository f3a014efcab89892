#include "execution/waiter.h"

#include <sys/wait.h>

#include <cerrno>
#include <csignal>

#include "data/data.h"
#include "directory/directory.h"
#include "execution/running.h"
#include "libkwx/libkw/libkw.h"
#include "output/message.h"

namespace {

void kw_answer_the_key(int num);

}  // namespace

void kw_cmds_waiter(t_data &data) {
  int ended_by = 0;
  {
    const t_programs_foreground foreground;
    for (const t_cmd &cmd : data.cmds) {
      if (cmd.own_cmd || cmd.pid <= 0) continue;
      int status = 0;
      if (!kw_wait_child(cmd.pid, status)) continue;
      if (WIFSIGNALED(status)) {
        data.exit_code = WTERMSIG(status) == SIGKILL ? 131 : 130;
        if (WTERMSIG(status) == SIGINT || WTERMSIG(status) == SIGQUIT) ended_by = WTERMSIG(status);
      } else {
        data.exit_code = WEXITSTATUS(status);
      }
    }
  }
  // The shell had not the terminal: the key's answer is given now, once, unless the shell
  // itself saw to a key of this line and answered it then.
  if (ended_by != 0 && kw_line_has_group() && !kw_line_interrupted()) kw_answer_the_key(ended_by);
  data.child_pid = 0;
  kw_children_waited();
}

// Off a terminal a stop before any key is left alone: the key, when it comes, continues the
// child itself. Ctrl-Z stops the line's programs, which nothing could take up later, and so does
// any stop at a terminal: they go on at once, all of them, for one left stopped may hold up the
// one waited for.
bool kw_wait_child(pid_t pid, int &status) {
  kw_directory_aged();
  while (true) {
    // Ctrl-C interrupts the wait: the child it signalled is waited for on.
    if (waitpid(pid, &status, WUNTRACED) == -1) {
      if (errno == EINTR) continue;
      return false;
    }
    if (WIFSIGNALED(status) || WIFSTOPPED(status)) kw_get_data().input->program_signalled();
    if (!WIFSTOPPED(status)) {
      kw_child_waited(pid);
      return true;
    }
    if (kw_children_signalled() || WSTOPSIG(status) == SIGTSTP || kw_stops_continued_at_once())
      kw_continue_children();
  }
}

namespace {

// As the shell answers Ctrl-C and Ctrl-\ at a running program.
void kw_answer_the_key(int num) {
  if (num == SIGINT)
    kw_putchar_fd('\n', 1);
  else
    kw_message(1, "Quit (core dumped)\n");
  kw_get_data().input->key_ended_programs();
}

}  // namespace
