#include <gtest/gtest.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "shell_session.h"

namespace vorn_e2e {
namespace {

// A stopped process of the shell's process group that the shell did not start: by default the
// test's own group, which a shell started off a terminal shares; or the group the shell leads,
// as a job-control parent puts a pipeline's commands in one group.
class t_stopped_neighbour {
 public:
  explicit t_stopped_neighbour(pid_t group = 0) : pid_(fork()) {
    if (pid_ == 0) {
      // It must not hold the shell's input open past the test's close: it stops itself once
      // it has let go of it.
      close_range(3, ~0U, 0);
      if (group != 0) setpgid(0, group);
      raise(SIGSTOP);
      pause();
      _exit(0);
    }
    int status = 0;
    waitpid(pid_, &status, WUNTRACED);
  }
  t_stopped_neighbour(const t_stopped_neighbour &) = delete;
  t_stopped_neighbour &operator=(const t_stopped_neighbour &) = delete;
  ~t_stopped_neighbour() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }

  // Whether anything continued it since it stopped.
  bool continued() const {
    int status = 0;
    return waitpid(pid_, &status, WNOHANG | WCONTINUED) == pid_ && WIFCONTINUED(status);
  }

 private:
  pid_t pid_;
};

struct t_key_case {
  const char *name;
  int signal;
};

void PrintTo(const t_key_case &c, std::ostream *os) {
  *os << c.name;
}

class KeyOffATerminal : public testing::TestWithParam<t_key_case> {};

// The key ends the line's program that stopped itself: its status, once the shell has read on.
void expect_the_stopped_program_ended(t_script_shell &shell, int key) {
  shell.feed("sh -c 'echo started; kill -STOP $$; echo continued'\n");
  shell.wait_for_output("started\n");
  shell.send_signal(key);
  shell.feed("echo status $?\n");
  const t_script_result result = shell.finish();
  EXPECT_NE(result.out.find("status 130\n"), std::string::npos) << result.out;
}

// The key continues the line's own programs, a stopped one among them, and no other process.
TEST_P(KeyOffATerminal, ContinuesOnlyTheLinesPrograms) {
  const t_stopped_neighbour neighbour;
  t_script_shell shell(t_input_kind::pipe);
  expect_the_stopped_program_ended(shell, GetParam().signal);
  EXPECT_FALSE(neighbour.continued());
}

// The shell leads the group it shares with its neighbour, and still continues only its own.
TEST_P(KeyOffATerminal, ContinuesNothingElseOfAGroupItLeads) {
  t_shell_options options;
  options.leads_group = true;
  t_script_shell shell(t_input_kind::pipe, options);
  const t_stopped_neighbour neighbour(shell.pid());
  expect_the_stopped_program_ended(shell, GetParam().signal);
  EXPECT_FALSE(neighbour.continued());
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyOffATerminal,
                         testing::Values(t_key_case{"Sigint", SIGINT},
                                         t_key_case{"Sigquit", SIGQUIT}),
                         [](const testing::TestParamInfo<t_key_case> &info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace vorn_e2e
