#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "line_check.h"
#include "shell_session.h"

namespace vorn_e2e {
namespace {

// A redirection to or from a FIFO that nobody holds the other end of: the shell itself waits in
// open for it.
struct t_fifo_case {
  const char *name;
  std::string line;
  int other_end;     // how the test opens the FIFO to end the wait
  std::string sent;  // what the test writes into it, or reads from it
  std::string out;   // what the line prints once the wait is over
  int status;        // what $? gives then: a built-in keeps the 1 from before
};

void PrintTo(const t_fifo_case &c, std::ostream *os) {
  *os << c.name;
}

// Moves what the file descriptor gives until its end; the bound is the session's.
std::string read_to_end(int fd) {
  std::string got;
  char buffer[256];
  while (true) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, 30000) <= 0) throw std::runtime_error("the FIFO stayed silent");
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n == 0) return got;
    if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
    if (n < 0 && errno != EAGAIN && errno != EINTR) throw std::runtime_error("reading the FIFO");
  }
}

class FifoWait : public testing::TestWithParam<t_fifo_case> {
 protected:
  // Sets the status to 1, so that a line which leaves it alone shows, and starts the line, which
  // waits in open.
  FifoWait() {
    shell_.type_line("false");
    EXPECT_EQ(mkfifo((shell_.directory() / "fifo").c_str(), 0644), 0);
    shell_.type(GetParam().line + "\n");
    shell_.wait_for(GetParam().line + "\r\n");
    shell_.wait_for_system_call(SYS_openat);
  }

  // Opens the other end, which ends the wait, and passes the case's bytes through it.
  void give_the_other_end() {
    const int fd = open((shell_.directory() / "fifo").c_str(), GetParam().other_end | O_NONBLOCK);
    ASSERT_NE(fd, -1);
    if (GetParam().other_end == O_WRONLY) {
      EXPECT_EQ(write(fd, GetParam().sent.data(), GetParam().sent.size()),
                static_cast<ssize_t>(GetParam().sent.size()));
    } else {
      EXPECT_EQ(read_to_end(fd), GetParam().sent);
    }
    close(fd);
  }

  // The next line runs at once and alone: no second prompt came before it.
  void expect_the_shell_reading() {
    shell_.type("echo $?\n");
    EXPECT_EQ(shell_.wait_for("echo $?\r\n"), "echo $?\r\n");
  }

  t_shell_session shell_;
};

// Like a running program's: the terminal echoes the key, the shell a newline, then one prompt.
TEST_P(FifoWait, CtrlCDropsTheLine) {
  shell_.press_ctrl_c();
  EXPECT_EQ(shell_.wait_for_prompt_beside_echo("^C"), "\r\n" + shell_.prompt());
  expect_the_shell_reading();
  EXPECT_EQ(shell_.wait_for_prompt(), "130\r\n" + shell_.prompt());
  EXPECT_EQ(shell_.type_line("echo alive"), "alive\n");
  EXPECT_EQ(shell_.error_output(), "");
}

TEST_P(FifoWait, CtrlCAgainAndAgainDropsEachLine) {
  for (int round = 0; round < 3; ++round) {
    if (round > 0) {
      shell_.type(GetParam().line + "\n");
      shell_.wait_for(GetParam().line + "\r\n");
      shell_.wait_for_system_call(SYS_openat);
    }
    shell_.press_ctrl_c();
    EXPECT_EQ(shell_.wait_for_prompt_beside_echo("^C"), "\r\n" + shell_.prompt());
  }
  EXPECT_EQ(shell_.type_line("echo $?"), "130\n");
}

// Ctrl-\ is no interruption: the shell goes on waiting, and the line runs once the FIFO has
// its other end.
TEST_P(FifoWait, CtrlBackslashLeavesTheWaitGoingOn) {
  shell_.press_ctrl_backslash();
  EXPECT_EQ(shell_.wait_for("^\\"), "^\\");
  shell_.wait_for_system_call(SYS_openat);
  give_the_other_end();
  EXPECT_EQ(shell_.wait_for_prompt(), GetParam().out + shell_.prompt());
  EXPECT_EQ(shell_.type_line("echo $?"), std::to_string(GetParam().status) + "\n");
  EXPECT_EQ(shell_.error_output(), "");
}

TEST_P(FifoWait, AFifoThatGetsItsOtherEndWorks) {
  give_the_other_end();
  EXPECT_EQ(shell_.wait_for_prompt(), GetParam().out + shell_.prompt());
  EXPECT_EQ(shell_.type_line("echo $?"), std::to_string(GetParam().status) + "\n");
  EXPECT_EQ(shell_.error_output(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Directions, FifoWait,
    testing::Values(t_fifo_case{"Reading", "cat < fifo", O_WRONLY, "data\n", "data\r\n", 0},
                    t_fifo_case{"Writing", "echo a > fifo", O_RDONLY, "a\n", "", 1},
                    t_fifo_case{"Appending", "/bin/echo b >> fifo", O_RDONLY, "b\n", "", 0}),
    [](const testing::TestParamInfo<t_fifo_case> &info) { return info.param.name; });

// Nothing of the line runs, also the commands before the one that waited: their redirections
// were performed, their programs never start.
TEST(FifoWaitLine, CtrlCDropsEveryCommandOfTheLine) {
  t_shell_session shell;
  ASSERT_EQ(mkfifo((shell.directory() / "fifo").c_str(), 0644), 0);
  shell.type("echo a > before | cat < fifo | touch after\n");
  shell.wait_for("after\r\n");
  shell.wait_for_system_call(SYS_openat);
  shell.press_ctrl_c();
  EXPECT_EQ(shell.wait_for_prompt_beside_echo("^C"), "\r\n" + shell.prompt());
  EXPECT_EQ(file_text(shell.directory() / "before"), "");
  EXPECT_EQ(file_text(shell.directory() / "after"), std::nullopt);
  EXPECT_EQ(shell.type_line("echo $?"), "130\n");
  EXPECT_EQ(shell.error_output(), "");
}

// What is typed after the Ctrl-C is a new line: a document later in the dropped line is not read.
TEST(FifoWaitLine, CtrlCLeavesTheLaterDocumentsUnread) {
  t_shell_session shell;
  ASSERT_EQ(mkfifo((shell.directory() / "fifo").c_str(), 0644), 0);
  shell.type("cat < fifo | cat << EOF\n");
  shell.wait_for("EOF\r\n");
  shell.wait_for_system_call(SYS_openat);
  shell.press_ctrl_c();
  EXPECT_EQ(shell.wait_for_prompt_beside_echo("^C"), "\r\n" + shell.prompt());
  EXPECT_EQ(shell.type_line("echo $?"), "130\n");
  EXPECT_EQ(shell.error_output(), "");
}

// Off a terminal the lines after the dropped one are its documents still: they are read and
// thrown away, the first of them before the wait and the one of a later command alike.
struct t_offterminal_case {
  const char *name;
  std::string line;
};

void PrintTo(const t_offterminal_case &c, std::ostream *os) {
  *os << c.name;
}

class FifoWaitOffATerminal : public testing::TestWithParam<t_offterminal_case> {};

TEST_P(FifoWaitOffATerminal, SigintThrowsTheLinesDocumentsAway) {
  const std::string &line = GetParam().line;
  const t_temp_dir directory;
  ASSERT_EQ(mkfifo((directory.path() / "ff").c_str(), 0644), 0);
  t_shell_options options;
  options.directory = directory.path();
  t_script_shell shell(t_input_kind::pipe, options);
  shell.feed(line + "\ntouch MARK\nE\necho after $?\n");
  shell.wait_for_system_call(SYS_openat);
  shell.send_signal(SIGINT);
  const t_script_result result = shell.finish();
  const std::string prompt = directory.path().string() + "$ ";
  EXPECT_EQ(result.out,
            prompt + line + "\n\n> > " + prompt + "echo after $?\nafter 130\n" + prompt + "exit\n");
  EXPECT_EQ(result.err, "");
  EXPECT_FALSE(std::filesystem::exists(directory.path() / "MARK"));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, FifoWaitOffATerminal,
    testing::Values(t_offterminal_case{"Writing", "cat > ff << E"},
                    t_offterminal_case{"Reading", "cat < ff << E"},
                    t_offterminal_case{"LaterCommand", "cat > ff | wc -c << E"}),
    [](const testing::TestParamInfo<t_offterminal_case> &info) { return info.param.name; });

}  // namespace
}  // namespace vorn_e2e
