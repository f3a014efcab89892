/*
 * Starts the shell binary as a child process and drives it in one of two ways: on a
 * pseudo-terminal, as a person typing would, or with a file, pipe or socket as its input. Both
 * ways launch through t_launch, which is built before the fork, runs in the child up to execve and
 * reports a failed step back to the test. A terminal session collects what the shell prints in
 * output_ and moves cursor_ past what a wait has matched, so later waits look at newer text. A
 * script run writes its output to files, which are read back once the shell has ended. Waits are
 * bounded, and running out of time throws an error that describes the shell's state.
 */
#include "shell_session.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace vorn_e2e {
namespace {

using t_clock = std::chrono::steady_clock;
// Each wait counts this bound from its own start, so a call made of several waits, such as
// type_line, can take a multiple of it.
constexpr auto kWaitBound = std::chrono::seconds(30);
// A pause between two looks at a process that gives no descriptor to wait on.
constexpr int kTickMs = 5;

// Rounds down to whole milliseconds: with 0.4 ms left it gives 0, and the poll that takes it
// returns at once. A passed deadline gives 0 as well, because a negative timeout would make poll
// wait without end.
int remaining_ms(t_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - t_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Control bytes made readable for a failure message.
std::string visible(std::string_view bytes) {
  std::string shown;
  // The unsigned type matters: as signed char, bytes from 128 up would be negative and count as
  // control bytes. As it is they pass unchanged, so UTF-8 text stays readable.
  for (unsigned char byte : bytes) {
    if (byte == '\n') {
      shown += "\\n";
    } else if (byte == '\r') {
      shown += "\\r";
    } else if (byte < 32 || byte == 127) {
      static const char digits[] = "0123456789abcdef";
      shown += "\\x";
      // High half first, then the low half: escape is 27, 27 >> 4 is 1 and 27 & 15 is 11, which
      // shows as \x1b.
      shown += digits[byte >> 4];
      shown += digits[byte & 15];
    } else {
      shown += static_cast<char>(byte);
    }
  }
  return shown;
}

// A file that cannot be opened reads as empty text. The /proc readers rely on this, since a
// process may be gone by the time it is looked at.
std::string read_file(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Whether process pid is blocked in one of the system calls numbered numbers.
bool in_system_call(pid_t pid, std::initializer_list<long> numbers) {
  // The file starts with the call's number while the process is blocked, and holds the word
  // "running" while it is not. The space added to the number keeps 7 from matching a line that
  // starts with 72.
  const std::string now = read_file("/proc/" + std::to_string(pid) + "/syscall");
  return std::any_of(numbers.begin(), numbers.end(),
                     [&](long number) { return now.starts_with(std::to_string(number) + " "); });
}

int open_output(const std::filesystem::path &path) {
  // The close-on-exec flag stays with this descriptor; the copy that dup2 makes of it in the child
  // does not have it and survives execve.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), path.string());
  return fd;
}

// Drops the carriage return that the terminal puts before a newline. One is dropped per newline,
// so "a\r\r\n" becomes "a\r\n", and a carriage return elsewhere stays.
std::string without_carriage_returns(std::string text) {
  std::string::size_type at = 0;
  while ((at = text.find("\r\n", at)) != std::string::npos) text.erase(at, 1);
  return text;
}

// Death by a signal is thrown as an error, so a caller cannot mistake it for an exit status.
int exit_status_of(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  throw std::runtime_error("the shell was killed by signal " +
                           std::to_string(WTERMSIG(wait_status)));
}

// Why the launcher could not start the shell: the step that failed and its errno.
struct t_launch_failure {
  // Sent through the pipe as raw bytes, which works because both ends are the same program on
  // either side of a fork. A step name has room for 15 characters and its terminating zero.
  char step[16];
  int error;
};

// Everything the child needs to start the shell, built before fork so the child allocates
// nothing. A launcher that fails says why through a close-on-exec pipe, which a successful
// execve closes with nothing written.
class t_launch {
 public:
  t_launch(const t_shell_options &options, const std::filesystem::path &binary)
      : binary_(binary.string()),
        directory_(options.directory.string()),
        directory_steps_(options.directory.begin(), options.directory.end()),
        environment_(options.environment),
        limits_(options.limits),
        default_signals_(options.default_signals),
        user_(options.user),
        ignored_(options.ignored_signals),
        leads_group_(options.leads_group),
        words_(options.arguments) {
    // The shell's argv[0] is options.name, whatever path execve is given. It has to go in before
    // the pointers are taken, because an insertion moves the strings that argv_ points into.
    words_.insert(words_.begin(), options.name);
    for (std::string &word : words_) argv_.push_back(word.data());
    // execve finds the end of both lists by a null pointer.
    argv_.push_back(nullptr);
    for (std::string &entry : environment_) envp_.push_back(entry.data());
    envp_.push_back(nullptr);
    if (pipe2(report_, O_CLOEXEC) != 0)
      throw std::system_error(errno, std::generic_category(), "pipe2");
  }
  // A copy would hold pointers into the strings of the first object and would close the same pipe
  // a second time.
  t_launch(const t_launch &) = delete;
  t_launch &operator=(const t_launch &) = delete;
  ~t_launch() {
    for (int fd : report_)
      if (fd >= 0) close(fd);
  }

  // In the child: descriptors of -1 stay as they are. The shell starts with 0, 1 and 2 only.
  [[noreturn]] void exec(int in, int out, int err) {
    // The directory is entered with the rights of the test, before any change of user.
    if (!enter_directory()) fail("chdir", 126);
    if (!place(in, 0) || !place(out, 1) || !place(err, 2)) fail("dup2", 126);
    // Marked, not closed: the report pipe must stay open up to execve.
    if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) fail("close_range", 126);
    // Limits and user come before the signal set-up. A failure in here exits with 125, one in the
    // steps around it with 126, and a failed execve with 127.
    limit_and_become_user();
    // An ignored signal stays ignored across execve, and run_script ignores SIGPIPE while it
    // forks. The reset comes before the ignored_ loop so that a test can still ask for SIGPIPE to
    // be ignored.
    signal(SIGPIPE, SIG_DFL);
    for (const int num : ignored_) signal(num, SIG_IGN);
    if (leads_group_ && setpgid(0, 0) != 0) fail("setpgid", 126);
    // Runs after the ignored_ loop, so a signal named in both lists ends up with its default
    // action.
    default_signals();
    execve(binary_.c_str(), argv_.data(), envp_.data());
    fail("execve", 127);
  }

  // In the test, once the launcher is forked: none when the shell runs; else the launcher is
  // waited for and the text says which step failed, its errno and the launcher's exit status.
  std::optional<std::string> why_not_started(pid_t pid) {
    // The test's own copy of the writing end has to go first: while it is open, the read below
    // would not see the end of the pipe after a successful execve. Setting it to -1 keeps the
    // destructor from closing that number again.
    close(report_[1]);
    report_[1] = -1;
    pollfd report{report_[0], POLLIN, 0};
    // The poll also returns when the writing end closes, which is the case of a shell that
    // started. Only a full time-out gives 0; then the launcher is killed and reaped here.
    if (poll(&report, 1, static_cast<int>(kWaitBound / std::chrono::milliseconds(1))) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      return "the launcher neither started the shell nor said why";
    }
    t_launch_failure failure = {};
    ssize_t got;
    do {
      got = read(report_[0], &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    // Nothing written before the end of the pipe means that execve closed it, so the shell runs
    // and pid is left for the caller to wait for.
    if (got == 0) return std::nullopt;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    failure.step[sizeof failure.step - 1] = '\0';
    std::string why = "the shell could not be started: " + std::string(failure.step) + ": " +
                      std::strerror(failure.error) + " (errno " + std::to_string(failure.error) +
                      "), the launcher ";
    if (WIFEXITED(status)) return why + "exited with status " + std::to_string(WEXITSTATUS(status));
    return why + "was killed by signal " + std::to_string(WTERMSIG(status));
  }

 private:
  [[noreturn]] void fail(const char *step, int exit_code) {
    t_launch_failure failure = {};
    // errno is saved before any other call can change it.
    failure.error = errno;
    std::strncpy(failure.step, step, sizeof failure.step - 1);
    ssize_t written;
    do {
      written = write(report_[1], &failure, sizeof failure);
    } while (written < 0 && errno == EINTR);
    // _exit rather than exit: the child shares copies of the test's unflushed output and exit
    // handlers, and exit would run and flush them a second time.
    _exit(exit_code);
  }

  static bool place(int from, int to) { return from < 0 || dup2(from, to) == to; }

  // A path longer than the system takes whole is entered one name at a time.
  bool enter_directory() {
    // For "/a/b" the steps are "/", "a" and "b", each entered from the one before. Failing part
    // way leaves the child in between, which does no harm because exec then gives up.
    if (chdir(directory_.c_str()) == 0) return true;
    if (errno != ENAMETOOLONG) return false;
    for (const std::filesystem::path &step : directory_steps_)
      if (chdir(step.c_str()) != 0) return false;
    return true;
  }

  void default_signals() {
    sigset_t held;
    sigemptyset(&held);
    for (const int num : default_signals_) {
      signal(num, SIG_DFL);
      sigaddset(&held, num);
    }
    // Blocked signals stay blocked across execve too, so a default action alone would not let them
    // arrive.
    sigprocmask(SIG_UNBLOCK, &held, nullptr);
  }

  void limit_and_become_user() {
    for (const t_resource_limit &limit : limits_) {
      // Soft and hard limit get the same value, so the shell cannot raise its soft limit again
      // without privilege.
      const rlimit both = {limit.value, limit.value};
      if (setrlimit(limit.resource, &both) != 0) fail("setrlimit", 125);
    }
    if (!user_) return;
    // The order is fixed: once setuid has given up root, the process may no longer change its
    // groups. The user's number serves as the group number too.
    if (setgroups(0, nullptr) != 0) fail("setgroups", 125);
    if (setgid(*user_) != 0) fail("setgid", 125);
    if (setuid(*user_) != 0) fail("setuid", 125);
  }

  // Storage for the strings behind argv_ and envp_: environment_ and words_ must not change after
  // the constructor has taken pointers into them.
  std::string binary_;
  std::string directory_;
  std::vector<std::filesystem::path> directory_steps_;
  std::vector<std::string> environment_;
  std::vector<t_resource_limit> limits_;
  std::vector<int> default_signals_;
  std::optional<uid_t> user_;
  std::vector<int> ignored_;
  bool leads_group_;
  std::vector<char *> envp_;
  std::vector<std::string> words_;
  std::vector<char *> argv_;
  int report_[2] = {-1, -1};
};

// Waits for pid within the bound; false on time-out.
bool wait_child(pid_t pid, int &status, t_clock::time_point deadline) {
  // The child is looked at before the clock, so one that has ended is reported even when the
  // deadline has just passed. A true result also means that pid is reaped and must not be waited
  // for or signalled again.
  while (true) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return true;
    if (done < 0 && errno != EINTR) throw std::system_error(errno, std::generic_category());
    if (t_clock::now() >= deadline) return false;
    poll(nullptr, 0, kTickMs);
  }
}

// Writing into a pipe whose reader has gone must fail with EPIPE, not end the test program.
class t_sigpipe_ignored {
 public:
  // The disposition belongs to the whole process; the earlier one is kept and put back by the
  // destructor.
  t_sigpipe_ignored() {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous_);
  }
  t_sigpipe_ignored(const t_sigpipe_ignored &) = delete;
  t_sigpipe_ignored &operator=(const t_sigpipe_ignored &) = delete;
  ~t_sigpipe_ignored() { sigaction(SIGPIPE, &previous_, nullptr); }

 private:
  struct sigaction previous_ = {};
};

// Feeds input into a non-blocking pipe; false on time-out. A reader that stops reading ends
// the feeding early.
bool feed_pipe(int fd, std::string_view input, t_clock::time_point deadline) {
  // A pipe may take part of the input, and the rest is offered again once there is room. On a
  // datagram or seqpacket socket one write is one message, so the input arrives whole. Empty input
  // sends nothing at all.
  while (!input.empty()) {
    ssize_t written = write(fd, input.data(), input.size());
    if (written > 0) {
      input.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EPIPE) return true;
    if (written < 0 && errno != EAGAIN && errno != EINTR)
      throw std::system_error(errno, std::generic_category(), "feeding the shell");
    if (t_clock::now() >= deadline) return false;
    pollfd room{fd, POLLOUT, 0};
    poll(&room, 1, remaining_ms(deadline));
  }
  return true;
}

// A fresh starting directory, the shell's own: a shell run as another user gets it as its own.
std::filesystem::path own_directory(std::optional<t_temp_dir> &own,
                                    const t_shell_options &options) {
  // The directory belongs to own, which therefore has to live as long as the shell uses the path.
  const std::filesystem::path &path = own.emplace().path();
  if (options.user && chown(path.c_str(), *options.user, *options.user) != 0)
    throw std::system_error(errno, std::generic_category(), "chown " + path.string());
  return path;
}

int socket_type(t_input_kind kind) {
  if (kind == t_input_kind::seqpacket) return SOCK_SEQPACKET;
  return kind == t_input_kind::datagram ? SOCK_DGRAM : SOCK_STREAM;
}

}  // namespace

// A fixed list instead of the test's own environment, so results do not depend on who runs the
// test.
std::vector<std::string> default_environment() {
  return {"PATH=/usr/bin:/bin", "TERM=dumb"};
}

std::vector<std::string> environment_with(const std::vector<std::string> &extra) {
  std::vector<std::string> environment = default_environment();
  for (const std::string &entry : extra) {
    // The name is the part before the first "=". "PATH=/x" removes "PATH=/usr/bin:/bin" and takes
    // its place at the end; of two extra entries with one name the later wins. An entry without
    // "=" counts as a name as a whole, so a bare "TERM" removes "TERM=dumb".
    std::string_view name = std::string_view(entry).substr(0, entry.find('='));
    std::erase_if(environment, [&](const std::string &old) {
      return std::string_view(old).substr(0, old.find('=')) == name;
    });
    environment.push_back(entry);
  }
  return environment;
}

t_shell_binary::t_shell_binary(const t_shell_options &options) : path_(VORN_BINARY) {
  // Without a change of user the built binary is run where it lies. Another user may have no way
  // into that directory, so for one a copy is made in a directory that everyone may enter and
  // read.
  if (!options.user) return;
  namespace fs = std::filesystem;
  constexpr fs::perms kForAll = fs::perms::owner_all | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec;
  const fs::path &dir = copy_dir_.emplace().path();
  fs::permissions(dir, kForAll);
  const fs::path copy = dir / path_.filename();
  fs::copy_file(path_, copy);
  fs::permissions(copy, kForAll);
  path_ = copy;
}

t_shell_session::t_shell_session(t_shell_options options) : binary_(options) {
  if (options.directory.empty()) {
    directory_ = own_directory(own_directory_, options);
  } else {
    // A path too long for the system to resolve whole is taken as written.
    std::error_code too_long;
    // Symbolic links are resolved, since the expected prompt is made from this path. Any error,
    // not just a long path, falls back to the path as given.
    directory_ = std::filesystem::canonical(options.directory, too_long);
    if (too_long) directory_ = options.directory;
  }
  stderr_path_ = error_dir_.path() / "stderr";
  // The prompt must be known before the shell starts, because wait_for_prompt below searches for
  // it. options.directory is filled in before start for a like reason: the launcher copies it.
  follow_directory(directory_);
  options.directory = directory_;
  start(options);
  if (options.prompts) wait_for_prompt();
}

t_shell_session::~t_shell_session() {
  // A shell already reaped is left alone, as its number may by now belong to another process.
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
}

void t_shell_session::follow_directory(const std::filesystem::path &directory) {
  // For "/tmp/x" the prompt looked for is "/tmp/x$ ". After the shell changes its directory this
  // has to be called with the new one, or wait_for_prompt goes on looking for the old prompt.
  prompt_ = directory.string() + "$ ";
}

void t_shell_session::start(const t_shell_options &options) {
  t_launch launch(options, binary_.path());
  int err = open_output(stderr_path_);
  winsize size = {};
  size.ws_row = options.rows;
  size.ws_col = options.columns;
  pid_ = forkpty(&master_, nullptr, nullptr, &size);
  // forkpty has already put the terminal on 0, 1 and 2, so just standard error is replaced, by a
  // file. That keeps error messages out of the text that the waits search.
  if (pid_ == 0) launch.exec(-1, -1, err);
  close(err);
  if (pid_ < 0) throw std::system_error(errno, std::generic_category(), "forkpty");
  // The launcher is already reaped at this point. The error may leave the constructor, in which
  // case the destructor does not run, so the terminal is closed by hand.
  if (const std::optional<std::string> why = launch.why_not_started(pid_)) {
    exited_ = true;
    close(master_);
    master_ = -1;
    throw std::runtime_error(*why);
  }
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  // pump reads until nothing is left and type writes until there is no room; on a blocking
  // descriptor both would hang there.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

std::string t_shell_session::type_line(std::string_view line) {
  type(std::string(line) + "\n");
  // Skips the echo of the typed line. If the terminal shows "echo hi\r\nhi\r\n/d$ ", this wait
  // takes "echo hi\r\n", the next returns "hi\r\n/d$ ", and cutting the prompt "/d$ " and the
  // carriage return leaves "hi\n". The line itself should hold no newline, as one echoed newline
  // is skipped.
  wait_for("\n");
  std::string answer = wait_for_prompt();
  answer.resize(answer.size() - prompt_.size());
  return without_carriage_returns(answer);
}

void t_shell_session::type(std::string_view bytes) {
  auto deadline = t_clock::now() + kWaitBound;
  while (!bytes.empty()) {
    ssize_t written = write(master_, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    // time_out throws, so the loop does not go on after it.
    if (written < 0 && errno != EAGAIN && errno != EINTR) time_out("room to type");
    if (t_clock::now() >= deadline) time_out("room to type");
    // The shell may be blocked echoing what was typed: read its output while waiting for room.
    pollfd both{master_, POLLIN | POLLOUT, 0};
    poll(&both, 1, remaining_ms(deadline));
    if (both.revents & POLLIN) pump(0);
  }
}

void t_shell_session::resize(unsigned short rows, unsigned short columns) {
  winsize size = {};
  size.ws_row = rows;
  size.ws_col = columns;
  // The kernel tells the terminal's foreground process group of a changed size with SIGWINCH.
  if (ioctl(master_, TIOCSWINSZ, &size) != 0)
    throw std::system_error(errno, std::generic_category(), "TIOCSWINSZ");
}

void t_shell_session::hang_up() {
  // Closing the master side hangs up the terminal. closed_ then stops pump from using the
  // descriptor, while text already collected can still be searched.
  if (master_ >= 0) close(master_);
  master_ = -1;
  closed_ = true;
}

std::string t_shell_session::wait_for(std::string_view text) {
  auto deadline = t_clock::now() + kWaitBound;
  while (true) {
    // The search comes before the check of closed_, so text that arrived just before the terminal
    // closed is still found. Starting at cursor_ keeps a prompt matched earlier from matching
    // again.
    std::string::size_type found = output_.find(text, cursor_);
    if (found != std::string::npos) {
      std::string seen = output_.substr(cursor_, found + text.size() - cursor_);
      cursor_ = found + text.size();
      return seen;
    }
    if (closed_ || t_clock::now() >= deadline) time_out(text);
    pump(remaining_ms(deadline));
  }
}

std::string t_shell_session::wait_for_prompt() {
  std::string seen = wait_for(prompt_);
  // The prompt can appear before the shell has switched the terminal out of line mode. Returning
  // earlier would let the next keys meet the terminal's own line handling.
  wait_for_line_editor();
  return seen;
}

std::string t_shell_session::wait_for_beside_echo(std::string_view echo, std::string_view text) {
  auto deadline = t_clock::now() + kWaitBound;
  while (true) {
    // The echo may land before, inside or after the text, so it is cut out before the search. This
    // view points into output_, which pump may reallocate, so it is taken anew in each round.
    const std::string_view ahead = std::string_view(output_).substr(cursor_);
    const std::string::size_type at = ahead.find(echo);
    if (at != std::string::npos) {
      std::string without_echo = std::string(ahead.substr(0, at));
      without_echo += ahead.substr(at + echo.size());
      const std::string::size_type found = without_echo.find(text);
      if (found != std::string::npos) {
        // Turns a position without the echo into one with it. For "ou^Ct$ " with echo "^C" and
        // text "t$ ", at is 2 and end is 5; that lies past the echo, so end becomes 7, and "out$ "
        // is returned. For "$ ^C" and "$ ", end stays 2 and the next line raises it to 4, so the
        // cursor passes the echo too.
        std::string::size_type end = found + text.size();
        if (end > at) end += echo.size();
        end = std::max(end, at + echo.size());
        cursor_ += end;
        return without_echo.substr(0, end - echo.size());
      }
    }
    // time_out puts its text between quotes; the inner quotes here make the message name both
    // texts.
    if (closed_ || t_clock::now() >= deadline)
      time_out(std::string(text) + "\" and the echo \"" + std::string(echo));
    pump(remaining_ms(deadline));
  }
}

std::string t_shell_session::wait_for_prompt_beside_echo(std::string_view echo) {
  std::string seen = wait_for_beside_echo(echo, prompt_);
  wait_for_line_editor();
  return seen;
}

void t_shell_session::wait_for_line_editor() {
  auto deadline = t_clock::now() + kWaitBound;
  while (in_line_mode()) {
    if (closed_ || t_clock::now() >= deadline) time_out("the line editor to take the keyboard");
    pump(kTickMs);
  }
}

void t_shell_session::wait_for_system_call(long number) {
  // The braces choose the initializer_list overload, which C++ prefers over long here, so this
  // does not call itself.
  wait_for_system_call({number});
}

void t_shell_session::wait_for_system_call(std::initializer_list<long> numbers) {
  auto deadline = t_clock::now() + kWaitBound;
  while (!in_system_call(pid_, numbers)) {
    if (closed_ || t_clock::now() >= deadline) {
      std::string listed;
      for (long number : numbers) listed += std::to_string(number) + " ";
      time_out("one of the system calls " + listed);
    }
    // Reading while waiting keeps the shell from getting stuck in a write to a full terminal
    // before it reaches the awaited call.
    pump(kTickMs);
  }
}

void t_shell_session::wait_without_reading(const std::function<bool()> &done,
                                           std::string_view waiting_for) {
  const auto deadline = t_clock::now() + kWaitBound;
  // Output is left in the terminal on purpose, so a shell that prints much can fill it and block.
  // done is called again on every tick and has to bear that.
  while (!done()) {
    if (t_clock::now() >= deadline) time_out(waiting_for);
    poll(nullptr, 0, kTickMs);
  }
}

int t_shell_session::wait_exit() {
  return exit_status_of(wait_end());
}

// Gives the raw wait status, so a test can tell an exit from a signal. Once the shell is reaped,
// further calls return the stored status.
int t_shell_session::wait_end() {
  auto deadline = t_clock::now() + kWaitBound;
  while (!exited_) {
    pid_t done = waitpid(pid_, &status_, WNOHANG);
    if (done == pid_) {
      exited_ = true;
      break;
    }
    if (t_clock::now() >= deadline) time_out("the shell to exit");
    // Reading keeps the shell from blocking on a full terminal; once the terminal is closed
    // only the process is left to look at.
    if (!pump(kTickMs)) poll(nullptr, 0, kTickMs);
  }
  // Collects what the shell printed just before it ended.
  pump(0);
  return status_;
}

bool t_shell_session::holds_terminal() {
  // Stays true after the shell has ended for as long as another process, such as a background job,
  // has the terminal open. Output that is waiting gets collected along the way.
  return pump(0);
}

void t_shell_session::wait_until_keys_read() {
  auto deadline = t_clock::now() + kWaitBound;
  while (keys_unread()) {
    if (closed_ || t_clock::now() >= deadline) time_out("the typed keys to be read");
    pump(kTickMs);
  }
}

std::string t_shell_session::output() {
  pump(0);
  return output_;
}

std::string t_shell_session::error_output() const {
  return read_file(stderr_path_);
}

termios t_shell_session::settings() const {
  termios settings = {};
  if (tcgetattr(master_, &settings) != 0)
    throw std::system_error(errno, std::generic_category(), "tcgetattr");
  return settings;
}

// The terminal's settings, as the shell set them, are seen through the master side too.
bool t_shell_session::in_line_mode() const {
  // A failed query counts as not being in line mode, which ends wait_for_line_editor.
  termios settings = {};
  return tcgetattr(master_, &settings) == 0 && (settings.c_lflag & ICANON) != 0;
}

// Asked of the shell's side of the terminal, opened anew each time: held open, it would keep
// the terminal from closing when the shell ends. Its poll first moves into it what was written
// on this side.
bool t_shell_session::keys_unread() const {
  // O_NOCTTY keeps this terminal from becoming the controlling terminal of the test. If it cannot
  // be opened, the keys count as read.
  const int fd = open(ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  pollfd ready{fd, POLLIN, 0};
  const bool unread = poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN) != 0;
  close(fd);
  return unread;
}

// Reads what the terminal has within timeout_ms; false once the terminal is closed.
bool t_shell_session::pump(int timeout_ms) {
  if (closed_) return false;
  pollfd ready{master_, POLLIN, 0};
  // A time-out and an interrupted poll both mean "nothing yet"; callers loop on their own
  // deadline.
  if (poll(&ready, 1, timeout_ms) <= 0) return true;
  char buffer[4096];
  while (true) {
    ssize_t got = read(master_, buffer, sizeof buffer);
    if (got > 0) {
      output_.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) return true;
    closed_ = true;  // EIO: every process holding the terminal has closed it
    return false;
  }
}

void t_shell_session::time_out(std::string_view waiting_for) {
  throw std::runtime_error(
      "waited in vain for \"" + visible(waiting_for) +
      "\"; the terminal showed, from the cursor on: \"" +
      visible(std::string_view(output_).substr(cursor_)) + "\"; before the cursor: \"" +
      visible(std::string_view(output_).substr(0, cursor_)) + "\"; standard error: \"" +
      visible(error_output()) + "\"; " + process_state());
}

std::string t_shell_session::process_state() {
  // Looks once without blocking, so a shell that has just died is reported as ended. The result is
  // recorded, which keeps the destructor from signalling a reaped process.
  if (!exited_ && waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
  if (!exited_) return "the shell still runs: " + running_state();
  if (WIFEXITED(status_))
    return "the shell exited with status " + std::to_string(WEXITSTATUS(status_));
  return "the shell was killed by signal " + std::to_string(WTERMSIG(status_));
}

// Where a shell that does not answer stands: its system call and its children's, and what the
// terminal is set to.
std::string t_shell_session::running_state() {
  const auto state_of = [](const std::string &pid) {
    const std::string stat = read_file("/proc/" + pid + "/stat");
    // The name stands in parentheses and may itself hold ")", hence the search from the end. In
    // "42 (vorn) S 1" the parentheses are at 3 and 8, the name is the 4 characters from 4 on, and
    // the state is at 8 + 2.
    const std::string::size_type name_end = stat.rfind(')');
    const std::string name = name_end == std::string::npos
                                 ? "?"
                                 : stat.substr(stat.find('(') + 1, name_end - stat.find('(') - 1);
    // With no ")" found, npos + 2 wraps round to 1, which is not below the size of an empty text,
    // so a vanished process shows "?".
    const char state = name_end + 2 < stat.size() ? stat[name_end + 2] : '?';
    std::string call = read_file("/proc/" + pid + "/syscall");
    call = call.substr(0, call.find(' '));
    return pid + " " + name + " state " + state + " system call " + call;
  };
  const std::string shell = std::to_string(pid_);
  std::string state = "shell " + state_of(shell);
  std::istringstream status(read_file("/proc/" + shell + "/status"));
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("Sig") || line.starts_with("ShdPnd")) state += ", " + line;
  std::istringstream children(read_file("/proc/" + shell + "/task/" + shell + "/children"));
  for (std::string child; children >> child;) state += "; child " + state_of(child);
  termios settings = {};
  if (tcgetattr(master_, &settings) == 0) {
    state += "; terminal";
    state += (settings.c_lflag & ICANON) != 0 ? " icanon" : " -icanon";
    state += (settings.c_lflag & ECHO) != 0 ? " echo" : " -echo";
    state += (settings.c_lflag & ISIG) != 0 ? " isig" : " -isig";
  }
  state += ", foreground group " + std::to_string(tcgetpgrp(master_));
  return state;
}

t_script_shell::t_script_shell(t_input_kind kind, t_shell_options options,
                               std::string_view file_input)
    : binary_(options), kind_(kind) {
  if (options.directory.empty()) options.directory = own_directory(own_directory_, options);
  t_launch launch(options, binary_.path());
  // The shell reads from the first descriptor and the test writes to the second. For a file the
  // second stays -1, and so does input_.
  int in_fds[2] = {-1, -1};
  if (kind == t_input_kind::file) {
    write_file(io_.path() / "stdin", file_input);
    in_fds[0] = open((io_.path() / "stdin").c_str(), O_RDONLY | O_CLOEXEC);
  } else if ((kind == t_input_kind::pipe
                  ? pipe2(in_fds, O_CLOEXEC)
                  : socketpair(AF_UNIX, socket_type(kind) | SOCK_CLOEXEC, 0, in_fds)) == 0) {
    // feed_pipe needs a writing end that does not block, or its deadline would have no effect.
    fcntl(in_fds[1], F_SETFL, O_NONBLOCK);
    if (options.nonblocking_input) fcntl(in_fds[0], F_SETFL, O_NONBLOCK);
  }
  // One check for all kinds: a failed open, pipe2 or socketpair leaves the first descriptor at -1.
  if (in_fds[0] < 0) throw std::system_error(errno, std::generic_category(), "standard input");
  input_ = in_fds[1];
  int out = open_output(io_.path() / "stdout");
  int err = open_output(io_.path() / "stderr");
  pid_ = fork();
  if (pid_ == 0) launch.exec(in_fds[0], out, err);
  // While the test held this end open, the pipe would still have a reader after the shell is gone,
  // and feeding would time out instead of ending with EPIPE.
  close(in_fds[0]);
  close(out);
  close(err);
  if (pid_ < 0) throw std::system_error(errno, std::generic_category(), "fork");
  if (const std::optional<std::string> why = launch.why_not_started(pid_)) {
    ended_ = true;
    close(input_);
    input_ = -1;
    throw std::runtime_error(*why);
  }
}

t_script_shell::~t_script_shell() {
  if (input_ >= 0) close(input_);
  if (!ended_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

void t_script_shell::feed(std::string_view bytes) {
  // SIGPIPE has to be ignored around this call, as run_script does, for a vanished reader to show
  // up as an error code.
  if (!feed_pipe(input_, bytes, t_clock::now() + kWaitBound))
    fail("the shell did not take its input");
}

// The shell has taken every byte fed once the pipe is empty, and then waits in ppoll.
void t_script_shell::wait_until_waiting() {
  const auto deadline = t_clock::now() + kWaitBound;
  const std::string proc_syscall = "/proc/" + std::to_string(pid_) + "/syscall";
  while (true) {
    int held = -1;
    // Both conditions are needed: a shell still in ppoll while bytes lie in the pipe has yet to
    // wake up for them.
    if (ioctl(input_, FIONREAD, &held) == 0 && held == 0 &&
        read_file(proc_syscall).starts_with(std::to_string(SYS_ppoll) + " "))
      return;
    if (t_clock::now() >= deadline) fail("the shell did not wait for more input");
    poll(nullptr, 0, kTickMs);
  }
}

void t_script_shell::wait_for_system_call(long number) {
  const auto deadline = t_clock::now() + kWaitBound;
  while (!in_system_call(pid_, {number})) {
    if (t_clock::now() >= deadline)
      fail("the shell did not reach system call " + std::to_string(number));
    poll(nullptr, 0, kTickMs);
  }
}

void t_script_shell::send_signal(int num) {
  kill(pid_, num);
}

void t_script_shell::wait_for_output(std::string_view text) {
  const auto deadline = t_clock::now() + kWaitBound;
  // The whole file is searched on every tick and there is no cursor, so text printed earlier
  // matches at once.
  while (read_file(io_.path() / "stdout").find(text) == std::string::npos) {
    if (t_clock::now() >= deadline) fail("waited in vain for \"" + visible(text) + "\"");
    poll(nullptr, 0, kTickMs);
  }
}

t_script_result t_script_shell::finish() {
  // The close of a datagram's sender cannot be seen; an empty datagram is its end.
  if (input_ >= 0 && kind_ == t_input_kind::datagram) send(input_, nullptr, 0, 0);
  // The close is what gives a pipe or stream its end; without it a shell that reads to the end of
  // its input would not finish.
  if (input_ >= 0) close(input_);
  input_ = -1;
  int status = 0;
  if (!wait_child(pid_, status, t_clock::now() + kWaitBound))
    fail("the shell did not finish its script");
  // Set before exit_status_of, which throws if a signal killed the shell; the destructor must not
  // then signal the reaped process.
  ended_ = true;
  return {read_file(io_.path() / "stdout"), read_file(io_.path() / "stderr"),
          exit_status_of(status)};
}

void t_script_shell::fail(std::string_view what) {
  throw std::runtime_error(std::string(what) + "; standard output: \"" +
                           visible(read_file(io_.path() / "stdout")) + "\"; standard error: \"" +
                           visible(read_file(io_.path() / "stderr")) + "\"");
}

t_script_result run_script(std::string_view input, t_input_kind kind, t_shell_options options) {
  // Declared before the shell, so SIGPIPE is still ignored while the shell object is destroyed.
  t_sigpipe_ignored sigpipe_ignored;
  t_script_shell shell(kind, std::move(options), input);
  // A file's content was already written by the constructor, before the shell started.
  if (kind != t_input_kind::file) shell.feed(input);
  return shell.finish();
}

}  // namespace vorn_e2e
