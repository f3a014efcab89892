// Every allocation may fail. A sample session touching every stage and built-in runs once to
// count the allocations it makes after its first input, then once per allocation with exactly
// that one failing (the preloaded shim of tests/alloc). Each run must drop at most the one line
// the failure hit, with one "vorn: malloc failed\n", and give every other line its whole
// effect: no signal, no sanitizer report, no here-document line run as a command, the last
// line run. In the sanitizer build the shim stands in front of the sanitizer's allocator, so
// every path a failure opens is checked for memory errors and leaks as well.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "line_check.h"
#include "shell_session.h"

namespace vorn_e2e {
namespace {

namespace fs = std::filesystem;
using t_clock = std::chrono::steady_clock;

// One line of the session (a here-document line with its body) and all it leaves behind.
// "{dir}" stands for the shell's starting directory.
struct t_session_line {
  std::string text;
  std::map<std::string, std::string> files = {};
  std::string err = "";
  // Its files show the status of the line before: they differ when that line was dropped.
  bool reads_previous_status = false;
};

const std::string kMallocFailed = "vorn: malloc failed\n";
// More than a pipe holds; one file for all runs, linked into each directory.
const std::string kBigFile = "big-file";
constexpr std::size_t kBigFileSize = 256 * 1024;

// Lines run in this order; only the cd line at the end changes the directory, so the lines
// after it name their files absolutely, and only one line reads what another one set.
const std::vector<t_session_line> &session() {
  static const std::vector<t_session_line> lines = {
      {"echo plain   words \"quoted  text\" 'single $SWEEP_INHERITED' > f01",
       {{"f01", "plain words quoted  text single $SWEEP_INHERITED\n"}}},
      {"echo -n -nnn \"$SWEEP_INHERITED\" $$ >> f02", {{"f02", "start\ninherited-value PID"}}},
      {"> f03 echo $SWEEP_INHERITED$SWEEP_INHERITED\"$SWEEP_NONE\"x$",
       {{"f03", "inherited-valueinherited-valuex$\n"}}},
      {"echo   spaced|cat>f04", {{"f04", "spaced\n"}}},
      {"cat < in-file | wc -l > f05", {{"f05", "3\n"}}},
      // A line dropped after its first program started must not leave that program blocked on
      // a full pipe that nobody will read.
      {"cat " + kBigFile + " | wc -c > f05b", {{"f05b", std::to_string(kBigFileSize) + "\n"}}},
      {"ls sweep-sub > f06", {{"f06", "inside\n"}}},
      {"pwd > f07", {{"f07", "{dir}\n"}}},
      {"/bin/echo by path > f08", {{"f08", "by path\n"}}},
      {"< in-file > f09", {{"f09", ""}}},
      {"cat << SWEEP_DOC > f10\n"
       "docline-one\n"
       "echo docline-two > docline-effect\n"
       "docline-three $SWEEP_INHERITED\n"
       "SWEEP_DOC",
       {{"f10",
         "docline-one\necho docline-two > docline-effect\ndocline-three inherited-value\n"}}},
      {"cat << ONE << TWO | cat > f11\n"
       "docline-four\n"
       "ONE\n"
       "docline-five\n"
       "TWO",
       {{"f11", "docline-five\n"}}},
      {"sweep-missing-cmd with words", {}, "vorn: sweep-missing-cmd: command not found\n"},
      {"echo \"$?\" > f13", {{"f13", "127\n"}}, "", true},
      {"cat < no-such-file", {}, "vorn: no-such-file: No such file or directory\n"},
      {"echo \"$?\" > f15", {{"f15", "1\n"}}, "", true},
      {"echo denied > sweep-sub", {}, "vorn: sweep-sub: Permission denied\n"},
      {"./in-file", {}, "vorn: ./in-file: permission denied\n"},
      {"echo \"$?\" > f18", {{"f18", "126\n"}}, "", true},
      {"echo \"unclosed > f-never", {}, "vorn: Quote is not closed\n"},
      {"| echo lonely > f-never",
       {},
       "vorn: Pipe must be followed and preced by a command or redirection\n"},
      {"echo >>> f-never", {}, "vorn: too many >>> in a row\n"},
      {"echo \"$?\" > f22", {{"f22", "2\n"}}, "", true},
      {"env | grep SWEEP_ > f23", {{"f23", "SWEEP_DIR={dir}\nSWEEP_INHERITED=inherited-value\n"}}},
      {"export SWEEP_NEW=one SWEEP_NEW+=two SWEEP_BARE 9bad | export | grep SWEEP_ > f24",
       {{"f24",
         "declare -x SWEEP_BARE\ndeclare -x SWEEP_DIR=\"{dir}\"\n"
         "declare -x SWEEP_INHERITED=\"inherited-value\"\ndeclare -x SWEEP_NEW=\"onetwo\"\n"}},
       "bash: export: `9bad': not a valid identifier\n"},
      {"unset SWEEP_NEW SWEEP_BARE SWEEP_INHERITED 7bad > f25 | export | grep SWEEP_ > f25b",
       {{"f25", "bash: unset: `7bad': not a valid identifier"},
        {"f25b", "declare -x SWEEP_DIR=\"{dir}\"\n"}}},
      {"cd sweep-sub | pwd > f26a | cd .. | pwd > f26b | cd no-such-dir | cd two words | cd | "
       "cd \"$SWEEP_DIR\"/sweep-sub | pwd > f26c",
       {{"f26a", "{dir}/sweep-sub\n"}, {"f26b", "{dir}\n"}, {"f26c", "{dir}/sweep-sub\n"}},
       "No such file or directory\ncd: too many argument\nNo such file or directory\n"},
      {"echo sweep-end > \"$SWEEP_DIR\"/end-marker", {{"end-marker", "sweep-end\n"}}},
      // Twice: the status is the proof that the shell went on to the end, also when the
      // failure hit the first of them.
      {"exit 3"},
      {"exit 3"},
  };
  return lines;
}

constexpr int kExpectedStatus = 3;
// Files the directory starts with; a line never changes them but for f02, which it names.
const std::map<std::string, std::string> kFixtures = {
    {"in-file", "first\nsecond\nthird\n"}, {"f02", "start\n"}, {"sweep-sub/inside", ""}};
// A run that hangs is ended after this long; none should come near it.
constexpr auto kRunBound = std::chrono::seconds(60);

std::string session_script() {
  std::string script;
  for (const t_session_line &line : session()) script += line.text + "\n";
  return script;
}

std::string with_directory(std::string text, const std::string &dir) {
  const std::string mark = "{dir}";
  for (std::size_t at = text.find(mark); at != std::string::npos;
       at = text.find(mark, at + dir.size()))
    text.replace(at, mark.size(), dir);
  return text;
}

std::string file_or_empty(const fs::path &path) {
  return file_text(path).value_or("");
}

std::size_t count_of(const std::string &text, const std::string &part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

// One shell run: allocation fail_at failing (0: none), in a directory of its own.
struct t_run {
  unsigned long fail_at = 0;
  fs::path dir;
  fs::path io;  // prefix of the files holding its output and the shim's report
  pid_t pid = -1;
  int pidfd = -1;
  t_clock::time_point deadline;
  int status = 0;
  bool timed_out = false;

  std::string out() const { return file_or_empty(io.string() + ".out"); }
  std::string err() const { return file_or_empty(io.string() + ".err"); }
  std::string report() const { return file_or_empty(io.string() + ".report"); }
};

class t_sweep {
 public:
  t_sweep() {
    write_file(base_.path() / "script", session_script());
    write_file(base_.path() / kBigFile, std::string(kBigFileSize, 'x'));
  }

  void start(t_run &run, unsigned long fail_at);
  // Waits until one of the running runs ended and gives its place in running.
  std::size_t wait_any(std::vector<t_run> &running);
  std::vector<std::string> problems_of(const t_run &run) const;
  void remove(const t_run &run) const {
    std::error_code ignored;
    fs::remove_all(run.dir, ignored);
    for (const char *kind : {".out", ".err", ".report"})
      fs::remove(run.io.string() + kind, ignored);
  }

 private:
  std::vector<std::string> environment(const t_run &run) const;
  std::vector<std::string> unexpected_files(const t_run &run) const;
  bool fits(const t_run &run, std::optional<std::size_t> dropped, const std::string &err) const;
  std::string differences(const t_run &run, std::string err) const;
  bool is_dropped_or_after(std::size_t line, std::optional<std::size_t> dropped) const;

  t_temp_dir base_;
};

std::vector<std::string> t_sweep::environment(const t_run &run) const {
  return environment_with({
      "SWEEP_DIR=" + run.dir.string(),
      "SWEEP_INHERITED=inherited-value",
      "LD_PRELOAD=" VORN_FAIL_ALLOC_SHIM,
      "VORN_FAIL_ALLOC=" + std::to_string(run.fail_at),
      "VORN_ALLOC_REPORT=" + run.io.string() + ".report",
      // The shim stands before a sanitizer's runtime, which would refuse to start.
      "ASAN_OPTIONS=verify_asan_link_order=0",
  });
}

void t_sweep::start(t_run &run, unsigned long fail_at) {
  // Names of one length: the paths are part of what the session allocates.
  char name[16];
  std::snprintf(name, sizeof name, "r%06lu", fail_at);
  run.fail_at = fail_at;
  run.dir = base_.path() / name;
  run.io = base_.path() / (std::string(name) + "-io");
  fs::create_directories(run.dir / "sweep-sub");
  for (const auto &[file, content] : kFixtures) write_file(run.dir / file, content);
  fs::create_symlink(base_.path() / kBigFile, run.dir / kBigFile);
  const std::vector<std::string> env = environment(run);
  std::vector<char *> envp;
  for (const std::string &entry : env) envp.push_back(const_cast<char *>(entry.c_str()));
  envp.push_back(nullptr);
  const std::string script = (base_.path() / "script").string();
  const std::string out = run.io.string() + ".out";
  const std::string err = run.io.string() + ".err";
  char *const argv[] = {const_cast<char *>(VORN_BINARY), nullptr};
  run.pid = fork();
  if (run.pid == 0) {
    setpgid(0, 0);
    const int in = open(script.c_str(), O_RDONLY);
    const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in == -1 || out_fd == -1 || err_fd == -1 || chdir(run.dir.c_str()) == -1) _exit(125);
    dup2(in, 0);
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    for (int fd : {in, out_fd, err_fd}) close(fd);
    execve(VORN_BINARY, argv, envp.data());
    _exit(125);
  }
  ASSERT_GT(run.pid, 0) << "fork failed";
  run.pidfd = static_cast<int>(syscall(SYS_pidfd_open, run.pid, 0));
  ASSERT_GE(run.pidfd, 0) << "pidfd_open failed";
  run.deadline = t_clock::now() + kRunBound;
}

std::size_t t_sweep::wait_any(std::vector<t_run> &running) {
  while (true) {
    std::vector<pollfd> ready;
    for (const t_run &run : running) ready.push_back({run.pidfd, POLLIN, 0});
    poll(ready.data(), ready.size(), 1000);
    for (std::size_t i = 0; i < running.size(); ++i) {
      t_run &run = running[i];
      if (!(ready[i].revents & POLLIN) && t_clock::now() > run.deadline) {
        run.timed_out = true;
        kill(-run.pid, SIGKILL);
      }
      if (waitpid(run.pid, &run.status, WNOHANG) != run.pid) continue;
      close(run.pidfd);
      return i;
    }
  }
}

std::vector<std::string> t_sweep::problems_of(const t_run &run) const {
  std::vector<std::string> problems;
  const std::string err = run.err();
  if (run.timed_out) problems.push_back("did not end");
  if (WIFSIGNALED(run.status))
    problems.push_back("killed by signal " + std::to_string(WTERMSIG(run.status)));
  else if (WEXITSTATUS(run.status) != kExpectedStatus)
    problems.push_back("did not reach its end: exit status " +
                       std::to_string(WEXITSTATUS(run.status)));
  if (err.find("Sanitizer") != std::string::npos || err.find("runtime error") != std::string::npos)
    problems.push_back("sanitizer report");
  if (err.find("docline") != std::string::npos || fs::exists(run.dir / "docline-effect"))
    problems.push_back("a here-document line ran as a command");
  if (!run.out().ends_with("exit\n")) problems.push_back("no \"exit\" at the end");
  const std::size_t messages = count_of(err, kMallocFailed);
  if (messages > 1) problems.push_back(std::to_string(messages) + " \"malloc failed\" messages");
  for (const std::string &file : unexpected_files(run))
    problems.push_back("unexpected file " + file);
  if (run.fail_at != 0 &&
      run.report().find("failed " + std::to_string(run.fail_at) + "\n") == std::string::npos)
    problems.push_back("the allocation was never made");
  if (messages > 1) return problems;
  // With the message, exactly one line may fall short: the one that was dropped.
  bool fitting = fits(run, std::nullopt, err);
  for (std::size_t dropped = 0; messages == 1 && !fitting && dropped < session().size(); ++dropped)
    fitting = fits(run, dropped, err);
  if (!fitting) problems.push_back(differences(run, err));
  return problems;
}

// Whether standard error and the files are what every line gives, but the dropped line, which
// may have stopped anywhere, and a line after it that reads its status.
bool t_sweep::fits(const t_run &run, std::optional<std::size_t> dropped,
                   const std::string &err) const {
  const std::string dir = run.dir.string();
  std::string before;
  std::string after;
  std::string of_dropped;
  for (std::size_t i = 0; i < session().size(); ++i) {
    const std::string expected = with_directory(session()[i].err, dir);
    if (dropped && i == *dropped)
      of_dropped = expected;
    else
      (dropped && i > *dropped ? after : before) += expected;
    if (is_dropped_or_after(i, dropped)) continue;
    for (const auto &[file, content] : session()[i].files)
      if (file_text(run.dir / file) != with_directory(content, dir)) return false;
  }
  if (!dropped) return err == before;
  // The dropped line's messages up to the failure, then the message of the failure.
  const std::size_t message = err.find(kMallocFailed);
  if (message == std::string::npos || !err.starts_with(before)) return false;
  const std::string cut_short = err.substr(before.size(), message - before.size());
  return of_dropped.starts_with(cut_short) && err.substr(message + kMallocFailed.size()) == after;
}

// The lines whose files are not what the session gives, and whether standard error is, with
// the failure's message taken out: for the report.
std::string t_sweep::differences(const t_run &run, std::string err) const {
  std::string lines;
  std::string expected_err;
  for (std::size_t i = 0; i < session().size(); ++i) {
    expected_err += with_directory(session()[i].err, run.dir.string());
    for (const auto &[file, content] : session()[i].files) {
      if (file_text(run.dir / file) == with_directory(content, run.dir.string())) continue;
      lines.append(" ").append(std::to_string(i + 1));
      break;
    }
  }
  if (const std::size_t message = err.find(kMallocFailed); message != std::string::npos)
    err.erase(message, kMallocFailed.size());
  if (lines.empty()) return "standard error differs";
  return "files of lines" + lines + " differ" + (err != expected_err ? ", standard error too" : "");
}

bool t_sweep::is_dropped_or_after(std::size_t line, std::optional<std::size_t> dropped) const {
  if (!dropped) return false;
  return line == *dropped || (line == *dropped + 1 && session()[line].reads_previous_status);
}

// Any file that neither the directory started with nor a line of the session writes.
std::vector<std::string> t_sweep::unexpected_files(const t_run &run) const {
  std::vector<std::string> unexpected;
  for (const fs::directory_entry &entry : fs::recursive_directory_iterator(run.dir)) {
    if (entry.is_directory()) continue;
    const std::string name = entry.path().lexically_relative(run.dir).string();
    bool known = kFixtures.contains(name) || name == kBigFile;
    for (const t_session_line &line : session()) known = known || line.files.contains(name);
    if (!known) unexpected.push_back(name);
  }
  return unexpected;
}

struct t_count {
  unsigned long allocations = 0;
  unsigned long stacks = 0;
};

t_count count_of_report(const std::string &report) {
  t_count count;
  std::istringstream lines(report);
  std::string word;
  while (lines >> word) {
    if (word == "allocations") lines >> count.allocations;
    if (word == "stacks") lines >> count.stacks;
  }
  return count;
}

// A failed run's problems, the end of its standard error and where the allocation was made.
std::string describe(const t_run &run, const std::vector<std::string> &problems) {
  std::string text = "allocation " + std::to_string(run.fail_at) + ":";
  for (const std::string &problem : problems) text += " " + problem + ";";
  const std::string err = run.err();
  text += "\n  standard error: \"" + err.substr(err.size() > 300 ? err.size() - 300 : 0) + "\"\n";
  const std::string report = run.report();
  std::size_t frames = report.find("  at ");
  for (int i = 0; i < 8 && frames != std::string::npos; ++i) {
    const std::size_t end = report.find('\n', frames);
    text += report.substr(frames, end - frames + 1);
    frames = report.find("  at ", end);
  }
  return text;
}

// A problem without the line numbers it names, for the summary.
std::string kind_of(const std::string &problem) {
  if (!problem.starts_with("files of lines")) return problem;
  return "files of some lines differ";
}

// The sweep is cut into chunks that the test runner runs side by side with the rest of the
// suite: chunk k fails the allocations k + 1, k + 1 + kChunks, ...
constexpr unsigned long kChunks = 8;

class AllocationSweep : public testing::TestWithParam<unsigned long> {};

TEST_P(AllocationSweep, EveryAllocationOfASessionMayFailAndOnlyItsLineIsDropped) {
  t_sweep sweep;
  std::vector<t_run> running(1);
  sweep.start(running[0], 0);
  sweep.wait_any(running);
  const t_run counting = running[0];
  const std::vector<std::string> baseline = sweep.problems_of(counting);
  ASSERT_TRUE(baseline.empty()) << "the session fails without any failed allocation:\n"
                                << describe(counting, baseline);
  ASSERT_EQ(count_of(counting.err(), kMallocFailed), 0u);
  const t_count count = count_of_report(counting.report());
  ASSERT_GT(count.allocations, kChunks) << "the shim counted too little: " << counting.report();
  sweep.remove(counting);
  std::cout << "[ sweep    ] " << count.allocations << " allocations at " << count.stacks
            << " distinct call stacks; this chunk fails every " << kChunks << "th in turn\n";

  const unsigned jobs = std::max(2u, std::thread::hardware_concurrency() / 4);
  running.clear();
  std::vector<std::string> failures;
  std::map<std::string, int> by_problem;
  unsigned long next = GetParam() + 1;
  while (next <= count.allocations || !running.empty()) {
    while (running.size() < jobs && next <= count.allocations) {
      running.emplace_back();
      sweep.start(running.back(), next);
      next += kChunks;
    }
    const std::size_t ended = sweep.wait_any(running);
    const t_run run = running[ended];
    running.erase(running.begin() + static_cast<std::ptrdiff_t>(ended));
    const std::vector<std::string> problems = sweep.problems_of(run);
    if (!problems.empty()) {
      for (const std::string &problem : problems) ++by_problem[kind_of(problem)];
      failures.push_back(describe(run, problems));
    }
    sweep.remove(run);
  }
  std::string summary;
  for (const auto &[problem, times] : by_problem)
    summary += "  " + std::to_string(times) + " x " + problem + "\n";
  std::string details;
  for (std::size_t i = 0; i < failures.size() && i < 10; ++i) details += failures[i];
  EXPECT_TRUE(failures.empty()) << failures.size() << " runs failed:\n" << summary << details;
}

INSTANTIATE_TEST_SUITE_P(Chunks, AllocationSweep, testing::Range(0ul, kChunks));

}  // namespace
}  // namespace vorn_e2e
