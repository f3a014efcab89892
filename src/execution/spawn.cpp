#include "execution/spawn.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "cmd/cmd.h"
#include "data/data.h"
#include "env/env.h"
#include "execution/running.h"
#include "output/message.h"
#include "utils/signal_dispositions.h"
#include "utils/signal_mask.h"

namespace {

// What a child needs to become the program, built before it exists.
struct t_program {
  int in;
  int out;
  const char *path;
  char *const *argv;
  char *const *envp;
  // The last command of the line: at a terminal its program hands the terminal to the line's
  // group before it runs, so that no key meant for the line's programs finds the shell.
  bool last;
};

std::vector<char *> kw_to_argv(const std::vector<std::string> &words);
pid_t kw_start(const t_program &program);
[[noreturn]] void kw_child(const t_program &program);

}  // namespace

int kw_executor(t_data &data, t_cmd &cmd) {
  if (!cmd.executable) return 0;
  // Everything the child needs is built before it exists: it must not allocate. The store keeps
  // its table from one start to the next while nothing changes it.
  const std::vector<char *> argv = kw_to_argv(cmd.args);
  char *const *const envp = data.env.environment();
  // The last line of a command string, when it is one program, leaves the shell nothing to do
  // after it: the program takes the shell's place instead of a process of its own, set up as a
  // child would be.
  const t_program program{cmd.fd_in.chosen(0),
                          cmd.fd_out.chosen(1),
                          cmd.executable->c_str(),
                          argv.data(),
                          envp,
                          &cmd == &data.line.cmds.back()};
  if (data.line.cmds.size() == 1 && data.input->nothing_follows()) kw_child(program);
  // The program reads standard input from just after the line that started it.
  data.input->give_back();
  cmd.pid = kw_start(program);
  return cmd.pid == -1 ? errno : 0;
}

namespace {

std::vector<char *> kw_to_argv(const std::vector<std::string> &words) {
  std::vector<char *> argv;
  argv.reserve(words.size() + 1);
  for (const std::string &word : words) argv.push_back(const_cast<char *>(word.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// Signals are held back around vfork: the child shares the shell's memory until execve, so no
// handler may run in it, and the keys and the hangup must find the child recorded. -1 with EINTR
// when a key has dropped the line.
pid_t kw_start(const t_program &program) {
  pid_t pid = -1;
  int error = 0;
  {
    const t_held_signals held(t_held_signals::t_all{});
    // Past this check a key finds the child recorded and ends it.
    if (kw_line_interrupted()) {
      errno = EINTR;
      return -1;
    }
    kw_make_room_for_child();
    const pid_t group = kw_group_to_join();
    // A program that joins the line's group may be stopped with the group before it is the
    // program (SIGSTOP cannot be held): with vfork the shell would wait for its execve for
    // good, so it gets a process of its own, which the waiter continues.
    pid = group > 0 ? fork() : vfork();
    if (pid == 0) {
      // Before the program runs it is in its group, and the line's last has the terminal. The
      // child ignores SIGTTOU still, as the shell does.
      if (group != -1 && setpgid(0, group) == 0 && program.last) tcsetpgrp(0, getpgrp());
      kw_child(program);
    }
    error = errno;
    kw_last_child_is(pid);
    if (pid > 0) {
      // A forked child may not have joined yet: a key passed on to the group must find it.
      if (group > 0) setpgid(pid, group);
      kw_child_started(pid);
      kw_group_led_by(pid);
      if (program.last) kw_terminal_handed();
    }
  }
  errno = error;
  return pid;
}

// Every descriptor of the shell is close-on-exec, so the program sees exactly 0, 1 and 2.
void kw_child(const t_program &program) {
  const int in = program.in;
  const int out = program.out;
  // A standard descriptor already in place costs no call. A program never runs with the wrong
  // descriptors: it would read or write where its line did not say.
  if ((in != 0 && dup2(in, 0) == -1) || (out != 1 && dup2(out, 1) == -1)) {
    kw_error_message("vorn: dup2: ", std::strerror(errno), "\n");
    _exit(1);
  }
  // Before the signals are let through: a handler of the shell's would run in the shell's memory.
  // What the shell inherited, ignored, held back or neither, is the program's too.
  kw_restore_signals_for_program();
  execve(program.path, program.argv, program.envp);
  kw_error_message("vorn: permission denied: ", program.path, "\n");
  _exit(126);
}

}  // namespace
