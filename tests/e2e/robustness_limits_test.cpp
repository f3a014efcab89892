#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "line_check.h"
#include "shell_session.h"

namespace vorn_e2e {
namespace {

// Lines run one after another in one shell started under a limit: each that cannot be run says
// why, and the shell goes on reading and ends as ever.
struct t_limited_case {
  const char *name;
  std::vector<t_resource_limit> limits;
  std::vector<t_line_case> lines;
  bool as_other_user = false;
};

void PrintTo(const t_limited_case &c, std::ostream *os) {
  *os << c.name;
}

// The limit on processes is not enforced for root: such a shell runs as a user that owns no
// other process, one per test process so that tests running side by side do not share a count.
void run_as_lone_user(t_shell_options &options) {
  options.user = static_cast<uid_t>(100000 + getpid());
#if defined(__SANITIZE_ADDRESS__)
  // The leak check at exit needs a process of its own.
  options.environment = environment_with({"ASAN_OPTIONS=detect_leaks=0"});
#endif
}

class LimitedShell : public testing::TestWithParam<t_limited_case> {};

TEST_P(LimitedShell, SaysWhyALineFailsAndGoesOn) {
  const t_limited_case &c = GetParam();
  if (c.as_other_user && geteuid() != 0)
    GTEST_SKIP() << "needs root to run the shell as a user with no other process";
  t_shell_options options;
  options.limits = c.limits;
  if (c.as_other_user) run_as_lone_user(options);
  t_shell_session shell(options);
  std::string errors;
  for (const t_line_case &line : c.lines) {
    SCOPED_TRACE(line.line);
    errors += line.err;
    expect_line(shell, {line.line, line.out, errors, line.status});
  }
  EXPECT_EQ(shell.type_line("echo still reading"), "still reading\n");
  shell.press_ctrl_d();
  EXPECT_EQ(shell.wait_exit(), c.lines.back().status);
  EXPECT_EQ(shell.error_output(), errors);
}

const std::string kNoDescriptor = "vorn: pipe: Too many open files\n";
const std::string kNoProcess = "vorn: fork: Resource temporarily unavailable\n";

// With five descriptors the shell has two beside its standard ones: one link between two
// commands, not two.
const std::vector<t_resource_limit> kFiveDescriptors = {{RLIMIT_NOFILE, 5}};

INSTANTIATE_TEST_SUITE_P(
    Limits, LimitedShell,
    testing::Values(
        t_limited_case{"Descriptors",
                       kFiveDescriptors,
                       {
                           {"echo a | cat", "a\n", "", 0},
                           {"echo a | cat | cat", "", kNoDescriptor, 1},
                           {"/bin/echo a | cat", "a\n", "", 0},
                           // The program already started is waited for; the status stays the
                           // failure's.
                           {"true | cat | cat", "", kNoDescriptor, 1},
                           {"echo a > f | cat < f | cat", "", kNoDescriptor, 1},
                           {"cat < f", "", "", 0},
                           {"echo b > f", "", "", 0},
                           {"cat f", "b\n", "", 0},
                       }},
        // One descriptor beside the standard ones: not even a built-in's link, made of two.
        // A file that cannot be opened for want of a descriptor gets the redirection's one
        // message for every failure.
        t_limited_case{"FourDescriptors",
                       {{RLIMIT_NOFILE, 4}},
                       {
                           {"echo a > f", "", "", 0},
                           {"cat < f", "a\n", "", 0},
                           {"echo a | cat", "", kNoDescriptor, 1},
                           {"echo b > g > f", "", "vorn: f: Permission denied\n", 1},
                           {"cat < g < f", "", "vorn: f: No such file or directory\n", 1},
                           {"cat g", "", "", 0},
                       }},
        t_limited_case{"OneProcess",
                       {{RLIMIT_NPROC, 1}},
                       {
                           {"ls", "", kNoProcess, 1},
                           {"echo built-ins still run", "built-ins still run\n", "", 1},
                           {"true", "", kNoProcess, 1},
                       },
                       true},
        // An ended child counts until it is waited for, so the second start always fails.
        t_limited_case{"TwoProcesses",
                       {{RLIMIT_NPROC, 2}},
                       {
                           {"true", "", "", 0},
                           {"true | ls", "", kNoProcess, 1},
                           {"true", "", "", 0},
                           {"echo a | true | cat", "", kNoProcess, 1},
                       },
                       true}),
    [](const testing::TestParamInfo<t_limited_case> &info) { return info.param.name; });

// A line that needs more memory than the shell may have is dropped with the allocation's
// message. Sanitizers reserve far more address space than any such limit leaves.
TEST(MemoryLimit, ALineThatNeedsTooMuchIsDropped) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers need the address space";
#endif
  t_shell_options options;
  options.environment = environment_with({"A=" + std::string(100000, 'x')});
  options.limits = {{RLIMIT_AS, 64 << 20}};
  t_shell_session shell(options);
  std::string ten_a;
  for (int i = 0; i < 10; ++i) ten_a += "$A";
  EXPECT_EQ(shell.type_line("export B=" + ten_a), "");
  std::string hundred_b;
  for (int i = 0; i < 100; ++i) hundred_b += "$B";
  // A hundred megabytes: more than the limit.
  expect_line(shell, {"echo \"" + hundred_b + "\" > out",
                      "",
                      "vorn: malloc failed\n",
                      0,
                      {{"out", std::nullopt}}});
  // What fits is still done. (No program is started: the value is too large to hand on.)
  expect_line(shell, {"echo \"$B\" > out",
                      "",
                      "vorn: malloc failed\n",
                      0,
                      {{"out", std::string(1000000, 'x') + "\n"}}});
  shell.press_ctrl_d();
  EXPECT_EQ(shell.wait_exit(), 0);
}

// With no descriptor to spare (the one left holds the file), a document cannot be kept: it is
// still read to its delimiter and thrown away, so that none of its lines runs as a command, and
// the line fails.
TEST(DescriptorLimit, ADocumentThatCannotBeKeptIsReadAndThrownAway) {
  t_shell_options options;
  options.limits = {{RLIMIT_NOFILE, 4}};
  t_shell_session shell(options);
  EXPECT_EQ(shell.type_line("echo a > f"), "");
  shell.type("cat < f << EOF\n");
  shell.wait_for("> ");
  shell.type("touch body-ran\n");
  shell.wait_for("> ");
  shell.type("EOF\n");
  shell.wait_for_prompt();
  EXPECT_EQ(shell.type_line("echo $?"), "1\n");
  EXPECT_FALSE(std::filesystem::exists(shell.directory() / "body-ran"));
  EXPECT_EQ(shell.error_output(), "vorn: dup: Too many open files\n");
}

// A built-in's write past the limit on file size fails and is reported, and the shell goes on; a
// program meets the limit with its default action, as it would anywhere.
TEST(FileSizeLimit, ABuiltInsWritePastItIsReported) {
  t_shell_options options;
  options.environment = environment_with({"A=" + std::string(5000, 'x')});
  options.limits = {{RLIMIT_FSIZE, 4096}};
  t_shell_session shell(options);
  const std::string too_large = "vorn: write: File too large\n";
  expect_line(shell, {"echo \"$A\" > f", "", too_large, 0, {{"f", std::string(4096, 'x')}}});
  expect_line(shell, {"/bin/echo \"$A\" > g", "", too_large, 130});
  EXPECT_EQ(shell.type_line("echo still reading"), "still reading\n");
  shell.press_ctrl_d();
  EXPECT_EQ(shell.wait_exit(), 130);
}

class FullDevice : public testing::TestWithParam<t_line_case> {};

TEST_P(FullDevice, IsRefusedAsARedirection) {
  t_shell_session shell;
  expect_line(shell, GetParam());
}

// /dev/full takes no write, not even an empty one: the redirection's own check refuses it.
INSTANTIATE_TEST_SUITE_P(
    Lines, FullDevice,
    testing::Values(
        t_line_case{"echo a > /dev/full", "", "vorn: /dev/full: Permission denied\n", 1},
        t_line_case{"echo a >> /dev/full", "", "vorn: /dev/full: Permission denied\n", 1},
        t_line_case{"/bin/echo a > /dev/full", "", "vorn: /dev/full: Permission denied\n", 1},
        // The refused command keeps its place: what echo hands on goes nowhere.
        t_line_case{"echo a | cat > /dev/full", "", "vorn: /dev/full: Permission denied\n", 1}));

// A small file system of its own, filled up: files can still be created on it, not written.
class t_full_filesystem {
 public:
  t_full_filesystem() {
    mounted_ = mount("vorn-full", place_.path().c_str(), "tmpfs", 0, "size=16k") == 0;
    if (!mounted_) return;
    const int fd = open((place_.path() / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    const std::string block(4096, 'x');
    while (fd != -1 && write(fd, block.data(), block.size()) > 0) {
    }
    if (fd != -1) close(fd);
  }
  t_full_filesystem(const t_full_filesystem &) = delete;
  t_full_filesystem &operator=(const t_full_filesystem &) = delete;
  ~t_full_filesystem() {
    if (mounted_) umount2(place_.path().c_str(), MNT_DETACH);
  }

  bool mounted() const { return mounted_; }
  const std::filesystem::path &path() const { return place_.path(); }

 private:
  t_temp_dir place_;
  bool mounted_ = false;
};

class FullDisk : public testing::TestWithParam<t_line_case> {};

// The built-in's output is lost, but not silently. Built-ins keep the status from before.
TEST_P(FullDisk, ABuiltInsLostOutputIsReported) {
  t_full_filesystem disk;
  if (!disk.mounted()) GTEST_SKIP() << "no file system may be mounted here";
  t_shell_options options;
  options.environment = environment_with({"A=" + std::string(100000, 'x')});
  options.directory = disk.path();
  t_shell_session shell(options);
  expect_line(shell, GetParam());
}

const char kDiskFull[] = "vorn: write: No space left on device\n";

INSTANTIATE_TEST_SUITE_P(
    Lines, FullDisk,
    testing::Values(t_line_case{"echo a > f", "", kDiskFull, 0, {{"f", ""}}},
                    t_line_case{"pwd > f", "", kDiskFull, 0, {{"f", ""}}},
                    t_line_case{"export >> f", "", kDiskFull, 0, {{"f", ""}}},
                    t_line_case{"env > f", "", kDiskFull, 1, {{"f", ""}}, {"false"}},
                    // Written in several parts, reported once.
                    t_line_case{"echo \"$A\" \"$A\" \"$A\" > f", "", kDiskFull, 0, {{"f", ""}}}));

}  // namespace
}  // namespace vorn_e2e
