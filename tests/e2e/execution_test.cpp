#include <fcntl.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>

#include "line_check.h"
#include "shell_session.h"

namespace vorn_e2e {
namespace {

class Pipeline : public testing::TestWithParam<t_line_case> {};

TEST_P(Pipeline, RunsEveryCommandInOrder) {
  t_shell_session shell;
  expect_line(shell, GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Pipeline,
    testing::Values(
        t_line_case{"echo hi | cat", "hi\n", "", 0},
        t_line_case{"echo hi | cat | cat | wc -c", "3\n", "", 0},
        t_line_case{"printf 'b\\na\\n' | sort", "a\nb\n", "", 0},
        // The status is that of the last command started.
        t_line_case{"false | true", "", "", 0}, t_line_case{"true | false", "", "", 1},
        t_line_case{"sh -c 'exit 42'", "", "", 42},
        t_line_case{"sh -c 'exit 255' | echo x", "x\n", "", 255},
        // The environment of each program is made when it starts.
        t_line_case{"export NEWV=x | printenv NEWV", "x\n", "", 0},
        // A reader with its own input leaves the pipe: the writer before it gets a broken pipe.
        t_line_case{"yes | cat < in", "data\n", "", 0, {}, {"echo data > in"}},
        // A program that cannot be started.
        t_line_case{"./dir", "", "vorn: permission denied: ./dir\n", 126, {}, {"mkdir dir"}},
        t_line_case{
            "./dir | echo x", "x\n", "vorn: permission denied: ./dir\n", 126, {}, {"mkdir dir"}},
        // An executable file the kernel cannot run (ENOEXEC): bytes of no known format.
        t_line_case{"./garbage",
                    "",
                    "vorn: permission denied: ./garbage\n",
                    126,
                    {},
                    {"printf '\\001\\376\\377\\000\\033x\\200' > garbage", "chmod 755 garbage"}}));

// With every dup2 of a child failing (the preloaded shim), no program runs: each child says why
// and ends with status 1. A program whose standard descriptors are already in place needs none.
class ChildDup2 : public testing::TestWithParam<t_line_case> {};

TEST_P(ChildDup2, FailsAndNoProgramRuns) {
  t_shell_options options;
  options.environment =
      environment_with({"LD_PRELOAD=" VORN_FAIL_ALLOC_SHIM, "VORN_FAIL_CHILD_DUP2=1",
                        // The shim stands before a sanitizer's runtime.
                        "ASAN_OPTIONS=verify_asan_link_order=0"});
  t_shell_session shell(options);
  expect_line(shell, GetParam());
}

const char kDup2Failed[] = "vorn: dup2: Bad file descriptor\n";

INSTANTIATE_TEST_SUITE_P(
    Lines, ChildDup2,
    testing::Values(t_line_case{"/bin/echo hi > out", "", kDup2Failed, 1, {{"out", ""}}},
                    t_line_case{"cat < in", "", kDup2Failed, 1, {}, {"echo data > in"}},
                    t_line_case{"echo a | cat", "", kDup2Failed, 1},
                    t_line_case{"/bin/echo a | /bin/echo b > out",
                                "",
                                std::string(kDup2Failed) + kDup2Failed,
                                1,
                                {{"out", ""}}},
                    t_line_case{"/bin/echo runs", "runs\n", "", 0}));

// The signals the shell handles or ignores for itself start at their defaults in a program,
// with nothing blocked. Others may come ignored from whatever started the shell.
TEST(PipelineSignals, ProgramsStartWithTheShellsSignalsAtTheirDefaults) {
  t_shell_session shell;
  const std::string out = shell.type_line("grep -E '^Sig(Blk|Ign)' /proc/self/status");
  unsigned long long blocked = ~0ull;
  unsigned long long ignored = ~0ull;
  ASSERT_EQ(std::sscanf(out.c_str(), "SigBlk:\t%llx\nSigIgn:\t%llx\n", &blocked, &ignored), 2)
      << out;
  EXPECT_EQ(blocked, 0u);
  const auto bit = [](int signal) { return 1ull << (signal - 1); };
  EXPECT_EQ(ignored & (bit(SIGINT) | bit(SIGQUIT) | bit(SIGPIPE)), 0u);
}

TEST(PipelineBuiltin, ChangesTheDirectoryForTheNextCommand) {
  t_shell_session shell;
  std::filesystem::create_directory(shell.directory() / "sub");
  shell.follow_directory(shell.directory() / "sub");
  EXPECT_EQ(shell.type_line("cd sub | pwd"), (shell.directory() / "sub").string() + "\n");
  EXPECT_EQ(shell.type_line("pwd"), (shell.directory() / "sub").string() + "\n");
}

// A built-in runs to its end before the next command starts: its whole output must wait.
TEST(PipelineBuiltin, HandsOnOutputLargerThanAPipe) {
  const std::string value(100000, 'v');
  t_shell_session shell({environment_with({"V=" + value}), {}});
  std::string line = "echo \"";
  for (int i = 0; i < 100; ++i) line += "$V";
  line += "\" | wc -c";
  EXPECT_EQ(shell.type_line(line), std::to_string(100 * value.size() + 1) + "\n");
}

TEST(PipelineBuiltin, OutputToAReaderThatLeftDoesNotEndTheShell) {
  const std::string value(100000, 'v');
  t_shell_session shell({environment_with({"V=" + value}), {}});
  EXPECT_EQ(shell.type_line("echo \"$V$V$V\" | true"), "");
  EXPECT_EQ(shell.type_line("echo \"$V\" | head -c 3"), "vvv");
  EXPECT_EQ(shell.type_line("echo alive"), "alive\n");
}

struct t_exit_case {
  std::string line;
  int status;
};

void PrintTo(const t_exit_case &c, std::ostream *os) {
  *os << testing::PrintToString(c.line);
}

class PipelineExit : public testing::TestWithParam<t_exit_case> {};

TEST_P(PipelineExit, StopsTheShellAtOnce) {
  t_shell_session shell;
  shell.type(GetParam().line + "\n");
  EXPECT_EQ(shell.wait_exit(), GetParam().status);
  EXPECT_NE(shell.output().find(GetParam().line + "\r\nexit\r\n"), std::string::npos);
  // Nothing after it was started.
  EXPECT_FALSE(std::filesystem::exists(shell.directory() / "after"));
}

INSTANTIATE_TEST_SUITE_P(Lines, PipelineExit,
                         testing::Values(t_exit_case{"exit 3 | cat", 3},
                                         t_exit_case{"exit 2 | touch after", 2},
                                         t_exit_case{"echo a | exit 5", 5},
                                         t_exit_case{"false | exit | touch after", 0}));

// Descriptors the test program itself inherited stay out of the shell.
void keep_only_standard_descriptors() {
  for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    const int fd = std::stoi(entry.path().filename().string());
    if (fd > 2) fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
}

// The shell holds here-documents, files, pipes and in-memory output while it starts programs;
// none of them may reach a program. ls opens 3 itself, for the listing.
TEST(PipelineDescriptors, AProgramSeesOnlyTheStandardOnes) {
  keep_only_standard_descriptors();
  t_shell_session shell;
  EXPECT_EQ(shell.type_line("echo x > in"), "");
  shell.type("echo x | ls /proc/self/fd << EOF | cat > out | cat < in\n");
  shell.wait_for("\n");
  shell.wait_for("> ");
  shell.type("EOF\n");
  shell.wait_for("\n");
  EXPECT_EQ(shell.wait_for_prompt(), "x\r\n" + shell.prompt());
  EXPECT_EQ(file_text(shell.directory() / "out"), "0\n1\n2\n3\n");
  EXPECT_EQ(shell.type_line("ls /proc/self/fd | cat"), "0\n1\n2\n3\n");
}

}  // namespace
}  // namespace vorn_e2e
