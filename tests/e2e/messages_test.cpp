// The shell's own messages go out in one write each, so that the messages of two processes that
// share a descriptor never mix inside a line. Standard error is a packet socket here: it keeps
// the bounds of every write.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "shell_session.h"

namespace vorn_e2e {
namespace {

struct t_message_case {
  std::string name;
  std::vector<std::string> arguments;
  std::string message;
  int status;
};

void PrintTo(const t_message_case &c, std::ostream *os) {
  *os << c.name;
}

struct t_written {
  std::vector<std::string> writes;
  int status = -1;
};

// The shell run with these arguments in directory, reading nothing, its output thrown away:
// each write it and its children made on standard error, and its status.
t_written run_with_packet_errors(const std::vector<std::string> &arguments,
                                 const std::filesystem::path &directory) {
  std::vector<std::string> words = {VORN_BINARY};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char *> argv;
  for (std::string &word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = default_environment();
  std::vector<char *> envp;
  for (std::string &entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  int ends[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0)
    throw std::runtime_error("socketpair");
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    if (chdir(directory.c_str()) != 0 || dup2(null, 0) == -1 || dup2(null, 1) == -1 ||
        dup2(ends[1], 2) == -1)
      _exit(125);
    execve(VORN_BINARY, argv.data(), envp.data());
    _exit(125);
  }
  close(ends[1]);
  t_written written;
  std::vector<char> buffer(1 << 17);
  for (ssize_t got; (got = read(ends[0], buffer.data(), buffer.size())) > 0;)
    written.writes.emplace_back(buffer.data(), static_cast<std::size_t>(got));
  close(ends[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  written.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return written;
}

class OneWrite : public testing::TestWithParam<t_message_case> {};

TEST_P(OneWrite, CarriesTheWholeMessage) {
  const t_message_case &c = GetParam();
  t_temp_dir directory;
  std::filesystem::create_directory(directory.path() / "dir");
  write_file(directory.path() / "plain", "echo hi\n");
  // Executable, but no format the system can start; and no script, with its 0 byte.
  write_file(directory.path() / "bad", std::string("\x7f"
                                                   "ELF\0 and no more\n",
                                                   17));
  chmod((directory.path() / "bad").c_str(), 0755);
  const t_written written = run_with_packet_errors(c.arguments, directory.path());
  EXPECT_EQ(written.writes, std::vector<std::string>{c.message});
  EXPECT_EQ(written.status, c.status);
}

const std::string kLongName(5000, 'n');
constexpr char kUsage[] = "Usage: vorn [-il] [-c STRING | FILE [ARG...]]\n";

INSTANTIATE_TEST_SUITE_P(
    Messages, OneWrite,
    testing::Values(
        t_message_case{
            "CommandNotFound", {"-c", "nosuchcmd"}, "vorn: nosuchcmd: command not found\n", 127},
        // Longer than a pipe takes in one piece: one call still, of the pieces as they stand.
        t_message_case{"LongCommandNotFound",
                       {"-c", kLongName},
                       "vorn: " + kLongName + ": command not found\n",
                       127},
        t_message_case{"MissingPath",
                       {"-c", "./nosuch"},
                       "vorn: ./nosuch bash: No such file or directery\n",
                       127},
        t_message_case{
            "PathNotExecutable", {"-c", "./plain"}, "vorn: ./plain: permission denied\n", 126},
        t_message_case{
            "ProgramThatCannotStart", {"-c", "./bad"}, "vorn: permission denied: ./bad\n", 126},
        t_message_case{"InputRefused",
                       {"-c", "cat < missing"},
                       "vorn: missing: No such file or directory\n",
                       1},
        t_message_case{
            "OutputRefused", {"-c", "echo hi > dir"}, "vorn: dir: Permission denied\n", 1},
        t_message_case{"QuoteNotClosed", {"-c", "echo 'a"}, "vorn: Quote is not closed\n", 2},
        t_message_case{"PipeAlone",
                       {"-c", "echo a | | b"},
                       "vorn: Pipe must be followed and preced by a command or redirection\n",
                       2},
        t_message_case{"LongRun", {"-c", "echo >>> x"}, "vorn: too many >>> in a row\n", 2},
        t_message_case{
            "ScriptMissing", {"missing"}, "vorn: missing: No such file or directory\n", 127},
        t_message_case{"ScriptBinary", {"bad"}, "vorn: bad: cannot execute binary file\n", 126},
        t_message_case{
            "OptionRefused", {"-x"}, std::string("vorn: -x: invalid option\n") + kUsage, 2}),
    [](const auto &info) { return info.param.name; });

}  // namespace
}  // namespace vorn_e2e
