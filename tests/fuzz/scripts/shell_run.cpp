#include "shell_run.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "../../support/files.h"

namespace vorn_fuzz {
namespace {

namespace fs = std::filesystem;
using t_clock = std::chrono::steady_clock;
using vorn_test::write_file;

// A run that takes longer has stopped answering: the longest scripts take a few seconds.
constexpr auto kRunBound = std::chrono::seconds(60);
constexpr int kTickMs = 1;
// What the other end of an input FIFO writes.
constexpr std::string_view kFifoData = "fifo-data\n";
// An argument longer than this cannot be given to execve.
constexpr std::size_t kLongestArgument = 100 * 1024;

[[noreturn]] void fail(const std::string &what) {
  throw std::system_error(errno, std::generic_category(), what);
}

std::string read_text(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string proc_text(pid_t pid, const char *entry) {
  return read_text("/proc/" + std::to_string(pid) + "/" + entry);
}

// What the process is blocked in, as /proc shows it: the system call's number and arguments,
// and the kernel function it sleeps in.
struct t_call {
  long number = -1;
  unsigned long args[6] = {};
  std::string wchan;
};

t_call call_of(pid_t pid) {
  t_call call;
  std::istringstream words(proc_text(pid, "syscall"));
  std::string word;
  if (!(words >> word) || word == "running") return call;
  call.number = std::strtol(word.c_str(), nullptr, 10);
  for (unsigned long &arg : call.args)
    if (words >> word) arg = std::strtoul(word.c_str(), nullptr, 16);
  call.wchan = proc_text(pid, "wchan");
  return call;
}

// The path an openat of the process names, as the process would resolve it.
std::optional<fs::path> opened_path(pid_t pid, const t_call &call) {
  const std::string mem = "/proc/" + std::to_string(pid) + "/mem";
  const int fd = open(mem.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd == -1) return std::nullopt;
  // A page at a time: the page after the one the name ends in may not be mapped.
  std::string path;
  for (unsigned long at = call.args[1]; path.size() < 4096;) {
    char page[4096];
    const std::size_t size = sizeof page - at % sizeof page;
    const ssize_t got = pread(fd, page, size, static_cast<off_t>(at));
    if (got <= 0) break;
    const std::string_view bytes(page, static_cast<std::size_t>(got));
    path.append(bytes.substr(0, bytes.find('\0')));
    if (bytes.find('\0') != std::string_view::npos) break;
    at += static_cast<unsigned long>(got);
  }
  close(fd);
  if (path.empty()) return std::nullopt;
  const fs::path named(path);
  if (named.is_absolute()) return named;
  std::error_code error;
  const fs::path cwd = fs::read_symlink("/proc/" + std::to_string(pid) + "/cwd", error);
  if (error) return std::nullopt;
  return cwd / named;
}

bool has_children(pid_t pid) {
  return !proc_text(pid, ("task/" + std::to_string(pid) + "/children").c_str()).empty();
}

bool still_runs(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == 0;
}

// The shell and its children as /proc shows them, for a run that did not end.
std::string state_of(pid_t pid) {
  std::string state = "shell: " + proc_text(pid, "stat") + " syscall " + proc_text(pid, "syscall") +
                      " wchan " + proc_text(pid, "wchan");
  std::istringstream children(
      proc_text(pid, ("task/" + std::to_string(pid) + "/children").c_str()));
  for (std::string child; children >> child;)
    state += "\nchild: " + read_text("/proc/" + child + "/cmdline") + " syscall " +
             read_text("/proc/" + child + "/syscall");
  for (char &c : state)
    if (c == '\0') c = ' ';
  return state;
}

// Whether the process has its handlers of SIGINT and SIGQUIT in place.
bool catches_keys(pid_t pid) {
  std::istringstream status(proc_text(pid, "status"));
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("SigCgt:")) {
      const unsigned long caught = std::stoul(line.substr(7), nullptr, 16);
      const unsigned long keys = (1UL << (SIGINT - 1)) | (1UL << (SIGQUIT - 1));
      return (caught & keys) == keys;
    }
  return false;
}

bool is_reading_call(long number) {
  return number == SYS_read || number == SYS_ppoll || number == SYS_poll ||
         number == SYS_pselect6 || number == SYS_recvfrom || number == SYS_readv;
}

int write_some(int fd, std::string_view bytes) {
  const ssize_t written = write(fd, bytes.data(), bytes.size());
  return written < 0 ? -1 : static_cast<int>(written);
}

// Writes the script in pieces of random sizes; after some, waits a little for the shell to take
// all that is in the pipe, so that it meets the cut. Stops when nobody reads any more.
void feed_in_pieces(int fd, std::string_view script, std::uint64_t seed, bool is_pipe,
                    const std::atomic<bool> &stop) {
  std::mt19937_64 random(seed);
  const int largest = script.size() > (1 << 20) ? 20 : 16;
  std::size_t at = 0;
  while (at < script.size() && !stop) {
    const int bits = std::uniform_int_distribution<int>(0, largest)(random);
    std::size_t size = std::min<std::size_t>(
        script.size() - at, std::uniform_int_distribution<std::size_t>(1, 1UL << bits)(random));
    // A "\n" that comes after its "\r" once the line's program runs is the program's to read:
    // the result would depend on which of the two reads first.
    if (script[at + size - 1] == '\r' && at + size < script.size() && script[at + size] == '\n')
      ++size;
    for (std::size_t done = 0; done < size;) {
      const int written = write_some(fd, script.substr(at + done, size - done));
      if (written < 0 && errno == EINTR) continue;
      if (written < 0) return;
      done += static_cast<std::size_t>(written);
    }
    at += size;
    if (!std::bernoulli_distribution(0.5)(random)) continue;
    // A socket's sender is charged for what its peer has not read yet.
    for (int tries = 0; tries < 20 && !stop; ++tries) {
      int held = 0;
      if (ioctl(fd, is_pipe ? FIONREAD : TIOCOUTQ, &held) != 0 || held == 0) break;
      usleep(100);
    }
    // Now and then the shell waits in the middle of a line, or between two.
    if (std::bernoulli_distribution(0.3)(random))
      usleep(std::uniform_int_distribution<useconds_t>(0, 3000)(random));
  }
}

// The other ends of the FIFOs the shell waits on. An input FIFO gets its data and its end each
// time it is opened; an output FIFO, once the shell has waited for it, keeps a reader that takes
// everything until the run ends.
class t_fifo_ends {
 public:
  explicit t_fifo_ends(const fs::path &always_read) {
    const int fd = open(always_read.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd == -1) fail("open " + always_read.string());
    readers_.push_back(fd);
  }
  t_fifo_ends(const t_fifo_ends &) = delete;
  t_fifo_ends &operator=(const t_fifo_ends &) = delete;
  ~t_fifo_ends() {
    for (const int fd : readers_) close(fd);
  }

  // True once the shell's open can go on.
  bool serve(const fs::path &path, unsigned long flags) {
    if ((flags & O_ACCMODE) != O_RDONLY) {
      const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
      if (fd == -1) return false;
      readers_.push_back(fd);
      return true;
    }
    const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd == -1) return false;
    const bool written = write_some(fd, kFifoData) == static_cast<int>(kFifoData.size());
    close(fd);
    return written;
  }

  void drain() const {
    char buffer[65536];
    for (const int fd : readers_)
      while (read(fd, buffer, sizeof buffer) > 0) {
      }
  }

 private:
  std::vector<int> readers_;
};

// Everything the child needs, made before fork: the child only calls what is safe there.
class t_launch {
 public:
  t_launch(const fs::path &binary, std::vector<std::string> words, std::vector<std::string> env)
      : binary_(binary.string()), words_(std::move(words)), env_(std::move(env)) {
    for (std::string &word : words_) argv_.push_back(word.data());
    argv_.push_back(nullptr);
    for (std::string &entry : env_) envp_.push_back(entry.data());
    envp_.push_back(nullptr);
  }

  // Throws when the shell could not be started: the child says why through a pipe that a
  // successful execve closes with nothing written.
  pid_t start(int in, int out, int err, const fs::path &directory, unsigned long limit_kb) {
    const std::string dir = directory.string();
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) fail("pipe2");
    const pid_t pid = fork();
    if (pid != 0) {
      close(report[1]);
      int error = 0;
      const bool failed = pid > 0 && read(report[0], &error, sizeof error) == sizeof error;
      close(report[0]);
      if (pid == -1) fail("fork");
      if (!failed) return pid;
      waitpid(pid, nullptr, 0);
      errno = error;
      fail("cannot start " + binary_);
    }
    setpgid(0, 0);
    for (int num = 1; num < NSIG; ++num) signal(num, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    if (limit_kb != 0) {
      const rlimit space{limit_kb * 1024, limit_kb * 1024};
      setrlimit(RLIMIT_AS, &space);
    }
    const int reporter = fcntl(report[1], F_DUPFD_CLOEXEC, 3);
    if (reporter != -1 && dup2(in, 0) != -1 && dup2(out, 1) != -1 && dup2(err, 2) != -1 &&
        chdir(dir.c_str()) == 0) {
      close_range(3, static_cast<unsigned>(reporter) - 1, 0);
      close_range(static_cast<unsigned>(reporter) + 1, ~0U, 0);
      execve(binary_.c_str(), argv_.data(), envp_.data());
    }
    const int error = errno;
    if (write(reporter, &error, sizeof error) != sizeof error) _exit(126);
    _exit(125);
  }

 private:
  std::string binary_;
  std::vector<std::string> words_;
  std::vector<std::string> env_;
  std::vector<char *> argv_;
  std::vector<char *> envp_;
};

std::vector<std::string> environment_of(const t_world &world, const t_binaries &binaries,
                                        const t_fault &fault) {
  const bool fails = fault.type == t_fault::t_type::allocation;
  return {
      "PATH=/usr/bin:/bin",
      "HOME=" + world.work().string(),
      "LANG=C",
      "V1=one",
      "V2=a b",
      "V3=",
      "LD_PRELOAD=" + binaries.shim.string(),
      "VORN_FAIL_ALLOC=" + std::to_string(fails ? fault.first : 0),
      "VORN_FAIL_ALLOC_RUN=" + std::to_string(fails ? fault.run : 1),
      "VORN_FAIL_ALLOC_FROM_START=1",
      "VORN_ALLOC_REPORT=" + (world.root() / "report").string(),
      // The shim stands before a sanitizer's runtime, which would refuse to start.
      "ASAN_OPTIONS=verify_asan_link_order=0",
  };
}

std::vector<std::string> words_of(t_kind kind, std::string_view script, const t_world &world) {
  switch (kind) {
    case t_kind::command_string:
      return {"vorn", "-c", std::string(script)};
    case t_kind::script_file:
      return {"vorn", (world.root() / "script").string()};
    case t_kind::dev_stdin:
      return {"vorn", "/dev/stdin"};
    default:
      return {"vorn"};
  }
}

// The shell's standard input, and the end the script is fed into (none for a file).
struct t_input {
  int shell_end = -1;
  int feed_end = -1;
};

t_input input_of(t_kind kind, const t_world &world) {
  int fds[2] = {-1, -1};
  switch (kind) {
    case t_kind::command_string:
    case t_kind::script_file:
      fds[0] = open("/dev/null", O_RDONLY | O_CLOEXEC);
      break;
    case t_kind::input_file:
      fds[0] = open((world.root() / "script").c_str(), O_RDONLY | O_CLOEXEC);
      break;
    case t_kind::input_socket:
      if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) fail("socketpair");
      break;
    default:
      if (pipe2(fds, O_CLOEXEC) != 0) fail("pipe2");
  }
  if (fds[0] == -1) fail("standard input");
  return {fds[0], fds[1]};
}

int open_output(const fs::path &path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd == -1) fail("open " + path.string());
  return fd;
}

// Watches one run to its end: serves the FIFOs it waits on and sends the fault's signal.
class t_watch {
 public:
  t_watch(pid_t pid, const t_world &world, const t_fault &fault, std::uint64_t seed,
          bool handles_keys)
      : pid_(pid),
        fault_(fault),
        handles_keys_(handles_keys),
        random_(seed),
        fifos_(world.work() / "fr"),
        start_(t_clock::now()),
        send_at_any_(start_ + std::chrono::microseconds(fault.delay_us)) {}

  // Until the shell ends, or the bound: then its state, and it is killed.
  std::optional<std::string> run() {
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    if (pidfd == -1) fail("pidfd_open");
    std::optional<std::string> timed_out;
    while (true) {
      pollfd ended{pidfd, POLLIN, 0};
      if (poll(&ended, 1, kTickMs) > 0) break;
      if (t_clock::now() - start_ > kRunBound) {
        timed_out = state_of(pid_);
        break;
      }
      look();
      fifos_.drain();
    }
    close(pidfd);
    fifos_.drain();
    return timed_out;
  }

  // The fault's signal reached the shell before it ended.
  bool delivered() const { return delivered_; }

 private:
  void look() {
    // A signal before the shell took it would only show that it was not started yet.
    if (handles_keys_ && !keys_taken_) keys_taken_ = catches_keys(pid_);
    const t_call call = call_of(pid_);
    const bool fifo = call.number == SYS_openat && call.wchan == "wait_for_partner";
    if (fifo) {
      wait_on_fifo(call);
    } else {
      waiting_since_.reset();
    }
    const bool reading = is_reading_call(call.number) && call.wchan != "0" && !fifo;
    if (reading && !was_reading_) ++reading_waits_;
    was_reading_ = reading;
    if (sent_ || fault_.type != t_fault::t_type::signal || (handles_keys_ && !keys_taken_)) return;
    const auto now = t_clock::now();
    switch (fault_.moment) {
      case t_moment::reading:
        if (reading && reading_waits_ == fault_.which_wait) send_after_delay();
        break;
      case t_moment::programs:
        if (has_children(pid_)) send_after_delay();
        break;
      case t_moment::any:
        if (now >= send_at_any_) send();
        break;
      case t_moment::fifo_wait:
        break;
    }
  }

  // A wait seen for the first time starts a delay: then the fault's signal, if it is for this
  // moment, and the other end after it. One that a signal did not end (it came before the open
  // blocked) is served after a while.
  void wait_on_fifo(const t_call &call) {
    const auto now = t_clock::now();
    if (!waiting_since_) {
      waiting_since_ = now;
      serve_at_ =
          now + std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(random_));
    }
    if (!sent_ && fault_.type == t_fault::t_type::signal && fault_.moment == t_moment::fifo_wait &&
        (!handles_keys_ || keys_taken_)) {
      if (now < *waiting_since_ + std::chrono::microseconds(fault_.delay_us)) return;
      send();
      serve_at_ = now + std::chrono::milliseconds(100);
      return;
    }
    if (now < serve_at_) return;
    const std::optional<fs::path> path = opened_path(pid_, call);
    if (path && fifos_.serve(*path, call.args[2])) waiting_since_.reset();
  }

  void send_after_delay() {
    usleep(static_cast<useconds_t>(fault_.delay_us));
    send();
  }

  void send() {
    sent_ = true;
    if (still_runs(pid_)) {
      kill(pid_, fault_.signal);
      delivered_ = true;
    }
  }

  const pid_t pid_;
  const t_fault &fault_;
  const bool handles_keys_;
  bool keys_taken_ = false;
  std::mt19937_64 random_;
  t_fifo_ends fifos_;
  const t_clock::time_point start_;
  const t_clock::time_point send_at_any_;
  std::optional<t_clock::time_point> waiting_since_;
  t_clock::time_point serve_at_;
  int reading_waits_ = 0;
  bool was_reading_ = false;
  bool sent_ = false;
  bool delivered_ = false;
};

// The shim's report: "allocations N" and "peak KB" at the end, "failed N" for each failure.
void read_report(const fs::path &path, t_result &result) {
  std::istringstream words(read_text(path));
  for (std::string word; words >> word;) {
    if (word == "allocations") words >> result.allocations;
    if (word == "peak") words >> result.peak_kb;
    if (word == "failed") result.fault_fired = true;
  }
}

// Kills what is left of the run's process group and reaps it: nothing of one run outlives it.
void reap_group(pid_t group) {
  kill(-group, SIGKILL);
  while (waitpid(-group, nullptr, 0) > 0 || errno == EINTR) {
  }
}

}  // namespace

std::string_view name_of(t_kind kind) {
  switch (kind) {
    case t_kind::command_string:
      return "command-string";
    case t_kind::script_file:
      return "script-file";
    case t_kind::input_file:
      return "stdin-file";
    case t_kind::input_pipe:
      return "stdin-pipe";
    case t_kind::input_socket:
      return "stdin-socket";
    case t_kind::dev_stdin:
      return "dev-stdin-pipe";
  }
  return "?";
}

bool is_standard_input(t_kind kind) {
  return kind == t_kind::input_file || kind == t_kind::input_pipe || kind == t_kind::input_socket;
}

std::string describe(const t_fault &fault) {
  switch (fault.type) {
    case t_fault::t_type::none:
      return "none";
    case t_fault::t_type::allocation:
      return "allocations " + std::to_string(fault.first) + " to " +
             std::to_string(fault.first + fault.run - 1) + " fail";
    case t_fault::t_type::memory_limit:
      return "ulimit -v " + std::to_string(fault.limit_kb);
    case t_fault::t_type::signal:
      break;
  }
  static const std::map<t_moment, std::string> moments = {
      {t_moment::reading, "while the shell waits for input (wait "},
      {t_moment::fifo_wait, "while a redirection waits for a FIFO ("},
      {t_moment::programs, "while a program runs ("},
      {t_moment::any, "after a delay ("}};
  std::string text =
      std::string(fault.signal == SIGINT ? "SIGINT " : "SIGQUIT ") + moments.at(fault.moment);
  if (fault.moment == t_moment::reading) text += std::to_string(fault.which_wait) + ", ";
  return text + std::to_string(fault.delay_us) + " us later)";
}

t_world::t_world() {
  fs::create_directories(markers());
}

void t_world::lay_out() const {
  fs::remove_all(work());
  fs::create_directories(work() / "dir");
  write_file(work() / "in1", "alpha\nbeta\n");
  write_file(work() / "in2", "one\r\ntwo\rthree\n");
  write_file(work() / "o1", "o1 before\n");
  for (const char *fifo : {"fr", "fw", "fi"})
    if (mkfifo((work() / fifo).c_str(), 0644) != 0) fail("mkfifo");
  for (const auto &entry : fs::directory_iterator(markers())) fs::remove_all(entry.path());
}

std::vector<std::string> t_world::markers_found() const {
  std::vector<std::string> found;
  for (const auto &entry : fs::directory_iterator(markers()))
    found.push_back(entry.path().filename().string());
  return found;
}

bool fits(t_kind kind, std::size_t script_size) {
  return kind != t_kind::command_string || script_size <= kLongestArgument;
}

t_result run_shell(const t_world &world, const t_binaries &binaries, std::string_view script,
                   t_kind kind, const t_fault &fault, std::uint64_t timing_seed) {
  world.lay_out();
  const fs::path report = world.root() / "report";
  fs::remove(report);
  if (kind == t_kind::script_file || kind == t_kind::input_file)
    write_file(world.root() / "script", script);
  const bool limited = fault.type == t_fault::t_type::memory_limit;
  t_launch launch(limited ? binaries.plain_shell : binaries.shell, words_of(kind, script, world),
                  environment_of(world, binaries, fault));
  const t_input input = input_of(kind, world);
  const int out = open_output(world.root() / "out");
  const int err = open_output(world.root() / "err");
  const auto start = t_clock::now();
  const pid_t pid =
      launch.start(input.shell_end, out, err, world.work(), limited ? fault.limit_kb : 0);
  for (const int fd : {input.shell_end, out, err}) close(fd);

  std::atomic<bool> stop = false;
  std::thread feeder;
  if (input.feed_end != -1)
    feeder = std::thread([&, fd = input.feed_end] {
      feed_in_pieces(fd, script, timing_seed, kind != t_kind::input_socket, stop);
      if (kind == t_kind::input_socket) shutdown(fd, SHUT_WR);
      close(fd);
    });
  t_result result;
  {
    t_watch watch(pid, world, fault, timing_seed ^ 0x5bd1e995, is_standard_input(kind));
    const std::optional<std::string> timed_out = watch.run();
    result.timed_out = timed_out.has_value();
    result.state = timed_out.value_or("");
    result.fault_fired = watch.delivered();
    if (timed_out) kill(pid, SIGKILL);
    waitpid(pid, &result.wait_status, 0);
    stop = true;
    reap_group(pid);
  }
  if (feeder.joinable()) feeder.join();
  result.seconds = std::chrono::duration<double>(t_clock::now() - start).count();
  result.out = read_text(world.root() / "out");
  result.err = read_text(world.root() / "err");
  read_report(report, result);
  return result;
}

unsigned long measure_memory_base(const t_world &world, const t_binaries &binaries) {
  world.lay_out();
  t_launch launch(binaries.plain_shell, {"vorn"}, environment_of(world, binaries, {}));
  const t_input input = input_of(t_kind::input_pipe, world);
  const int out = open("/dev/null", O_WRONLY | O_CLOEXEC);
  const pid_t pid = launch.start(input.shell_end, out, out, world.work(), 0);
  close(input.shell_end);
  close(out);
  unsigned long base = 0;
  for (int tries = 0; tries < 10000 && base == 0; ++tries) {
    if (is_reading_call(call_of(pid).number)) {
      std::istringstream status(proc_text(pid, "status"));
      for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmPeak:")) base = std::stoul(line.substr(7));
    }
    usleep(1000);
  }
  close(input.feed_end);
  waitpid(pid, nullptr, 0);
  reap_group(pid);
  if (base == 0) throw std::runtime_error("the plain shell did not wait for input");
  return base;
}

}  // namespace vorn_fuzz
