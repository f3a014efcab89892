// Random keys from the line editor's table, typed in bursts into the shell on a real
// pseudo-terminal. After each burst Ctrl-C and a probe line, `echo probe-N`, whose output must
// come: a shell that stops answering is a finding, as is one killed by a signal or any report of
// a sanitizer on its standard error. A shell that ends (Ctrl-D, `exit`) is started again.
// Among the keys come lines whose programs stop or signal their process group or themselves, set
// the terminal's modes with stty, or run on as the terminal hangs up. Such a line must end by
// itself and leave the shell answering. After every burst a program at the prompt shows the
// modes it is given: echo, icanon and isig unless a stty that lasted changed them, and the very
// settings of before after a line that set none for good. Once a session ended, none of its
// programs may run on.
//   fuzz_keys [--seed N] [--seconds S | --bursts N]
// The seed is printed first: the same seed types the same keys again.
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "programs.h"
#include "session_programs.h"
#include "shell_session.h"
#include "terminal_modes.h"

namespace {

using vorn_e2e::t_shell_options;
using vorn_e2e::t_shell_session;
using vorn_e2e::t_temp_dir;
using vorn_fuzz::t_expected_modes;
using vorn_fuzz::t_mode_change;
using vorn_fuzz::t_program;
using vorn_fuzz::t_session_programs;

struct t_key {
  std::string_view bytes;
  int weight;
};

// The editor's keys as a terminal sends them, words to complete and to run among them.
const std::vector<t_key> kKeys = {
    {"echo", 4},  {"cat", 4},    {"ls", 2},     {"vornprog0", 2}, {"fi", 3},     {"it", 3},
    {"say", 2},   {"bo", 2},     {"a", 2},      {"'", 3},         {"\"", 3},     {"$", 2},
    {"$HO", 2},   {"|", 2},      {">", 2},      {"<", 1},         {"<<", 1},     {">>", 1},
    {"x", 2},     {"sub/", 2},   {"./", 2},     {"exit", 1},      {" ", 8},      {"\t", 8},
    {"\t\t", 6},  {"\x01", 2},   {"\x05", 2},   {"\x0b", 2},      {"\x15", 2},   {"\x17", 2},
    {"\x19", 2},  {"\x1b[A", 2}, {"\x1b[B", 2}, {"\x1b[C", 2},    {"\x1b[D", 2}, {"\x1b?", 4},
    {"\033b", 2}, {"\033f", 2},  {"\x7f", 3},   {"\r", 4},        {"y", 3},      {"n", 3},
    {"\x03", 3},  {"\x1c", 2},   {"\x04", 1},
};
constexpr int kLongestBurst = 24;
// A shell is ended and started anew after so many bursts: its memory stays small, and its
// leaks are looked for at each end.
constexpr long kBurstsPerShell = 100;
// How long the programs of an ended session may take to end.
constexpr std::chrono::seconds kEndBound(30);

struct t_options {
  std::uint64_t seed = std::random_device{}();
  std::optional<double> seconds;
  std::optional<long> bursts;
};

struct t_finding : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Control bytes made readable.
std::string visible(std::string_view bytes) {
  std::string shown;
  for (const unsigned char byte : bytes) {
    if (byte >= 32 && byte < 127) {
      shown += static_cast<char>(byte);
      continue;
    }
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
    shown += escaped;
  }
  return shown;
}

t_options parse_options(int argc, char **argv) {
  t_options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view name = argv[i];
    if (name == "--seed")
      options.seed = std::stoull(argv[i + 1]);
    else if (name == "--seconds")
      options.seconds = std::stod(argv[i + 1]);
    else if (name == "--bursts")
      options.bursts = std::stol(argv[i + 1]);
    else
      throw std::invalid_argument("unknown option " + std::string(name));
  }
  return options;
}

// The system's programs the bursts run, and the only ones the shell finds: any other might be one
// that Ctrl-C does not end (a burst that erases "exit" down to "ex" started an editor in its line
// mode), which would look like a shell that stopped answering; and the keys list the same
// completions on every machine.
const std::vector<std::string_view> kSystemPrograms = {"sh", "stty", "cat", "sleep", "ls"};

std::filesystem::path system_program(std::string_view name) {
  for (const char *dir : {"/usr/bin", "/bin"}) {
    const std::filesystem::path program = std::filesystem::path(dir) / name;
    if (access(program.c_str(), X_OK) == 0) return program;
  }
  throw std::runtime_error("no " + std::string(name) + " in /usr/bin or /bin");
}

// The shell's world: a PATH of 130 programs, more than the editor lists without asking, and a
// directory of as many files, names that need quotes among them.
class t_world {
 public:
  t_world() {
    std::filesystem::create_directories(dir_.path() / "bin");
    for (const std::string_view name : kSystemPrograms)
      std::filesystem::create_symlink(system_program(name), dir_.path() / "bin" / name);
    std::filesystem::create_directories(dir_.path() / "work/sub");
    std::filesystem::create_directories(dir_.path() / "work/it's dir");
    for (int i = 0; i < 130; ++i) {
      const std::string number = std::to_string(1000 + i).substr(1);
      const std::filesystem::path program = dir_.path() / "bin" / ("vornprog" + number);
      std::ofstream(program) << "#!/bin/sh\necho ran\n";
      std::filesystem::permissions(program, std::filesystem::perms::owner_all);
      std::ofstream(dir_.path() / "work" / ("file" + number)) << number << "\n";
    }
    for (const char *name : {"it's here.txt", "say \"hi\".txt", "$HOME.txt", "a|b<c>d",
                             "both'\"mixed", "sub/inner", "it's dir/inner file"})
      std::ofstream(dir_.path() / "work" / name) << name << "\n";
  }

  // mark: an environment entry of the session, which its programs inherit.
  t_shell_options options(const std::string &mark) const {
    t_shell_options options;
    options.environment = vorn_e2e::environment_with(
        {"PATH=" + (dir_.path() / "bin").string(), "HOME=/nonexistent", mark});
    options.directory = dir_.path() / "work";
    options.limits = {{RLIMIT_CORE, 0}};
    // Under nohup a shell would outlive its hangup, and its programs with it; the other signals
    // of the bursts would stop or end nothing.
    options.default_signals = {SIGHUP, SIGUSR1, SIGALRM, SIGTERM, SIGTSTP, SIGTTIN, SIGTTOU};
    // Small enough for the editor's pager after its question.
    options.rows = 12;
    options.columns = 80;
    return options;
  }

 private:
  t_temp_dir dir_;
};

enum class t_kind { keys, signalling, setting, restoring, hangup };

const char *kind_name(t_kind kind) {
  switch (kind) {
    case t_kind::keys:
      return "keys";
    case t_kind::signalling:
      return "a line that stops or signals";
    case t_kind::setting:
      return "a stty that lasts";
    case t_kind::restoring:
      return "a stty of the session's first settings";
    case t_kind::hangup:
      return "a hangup";
  }
  return "?";
}

// How often each kind comes while the keys work as at a new terminal, and while a stty that
// lasted has changed that: then no keys are typed (Ctrl-C may signal nothing), and the
// session's first settings come back by and by.
struct t_kind_weight {
  t_kind kind;
  int keys_work;
  int keys_changed;
  // In the figures of a run.
  const char *counted;
};
const std::vector<t_kind_weight> kKinds = {
    {t_kind::keys, 24, 0, "keys"},        {t_kind::signalling, 8, 8, "signalling"},
    {t_kind::setting, 3, 3, "setting"},   {t_kind::restoring, 0, 3, "restoring"},
    {t_kind::hangup, 1, 1, "hanging up"},
};

struct t_burst {
  t_kind kind = t_kind::keys;
  // The keys, or a line without its Enter.
  std::string typed;
  // What the line's program prints once it started or went on after its stop; empty: nothing.
  std::string says = {};
  // What a setting's stty changes.
  t_mode_change sets = {};
};

template <typename t_entry, typename t_weight>
std::discrete_distribution<std::size_t> picking(const std::vector<t_entry> &table,
                                                t_weight weight) {
  std::vector<int> weights;
  for (const t_entry &entry : table) weights.push_back(weight(entry));
  return std::discrete_distribution<std::size_t>(weights.begin(), weights.end());
}

class t_fuzzer {
 public:
  explicit t_fuzzer(std::uint64_t seed)
      : random_(seed),
        kind_with_keys_(picking(kKinds, [](const t_kind_weight &kind) { return kind.keys_work; })),
        kind_without_keys_(
            picking(kKinds, [](const t_kind_weight &kind) { return kind.keys_changed; })),
        key_(picking(kKeys, [](const t_key &key) { return key.weight; })),
        signalling_(picking(vorn_fuzz::kSignalling, weight_of)),
        setting_(picking(vorn_fuzz::kSettings, weight_of)),
        hangup_(picking(vorn_fuzz::kHangups, weight_of)) {}

  // number: the burst's; modes: what the session's terminal is expected to be set to.
  t_burst burst(long number, const t_expected_modes &modes) {
    const t_kind kind =
        kKinds[(modes.keys_work() ? kind_with_keys_ : kind_without_keys_)(random_)].kind;
    switch (kind) {
      case t_kind::keys:
        return {kind, keys()};
      case t_kind::signalling:
        return line(kind, vorn_fuzz::kSignalling[signalling_(random_)], number);
      case t_kind::setting:
        return line(kind, vorn_fuzz::kSettings[setting_(random_)], number);
      case t_kind::restoring:
        return {kind, "stty " + modes.first().value()};
      case t_kind::hangup:
        return line(kind, vorn_fuzz::kHangups[hangup_(random_)], number);
    }
    throw std::logic_error("a kind of burst with no way to make it");
  }

 private:
  static int weight_of(const t_program &program) { return program.weight; }

  std::string keys() {
    std::string keys;
    const int count = std::uniform_int_distribution<int>(1, kLongestBurst)(random_);
    for (int i = 0; i < count; ++i) keys += kKeys[key_(random_)].bytes;
    return keys;
  }

  static t_burst line(t_kind kind, const t_program &program, long number) {
    const std::string says =
        program.says.empty() ? "" : std::string(program.says) + std::to_string(number);
    return {kind, vorn_fuzz::with_number(program.line, number), says, program.sets};
  }

  std::mt19937_64 random_;
  std::discrete_distribution<std::size_t> kind_with_keys_;
  std::discrete_distribution<std::size_t> kind_without_keys_;
  std::discrete_distribution<std::size_t> key_;
  std::discrete_distribution<std::size_t> signalling_;
  std::discrete_distribution<std::size_t> setting_;
  std::discrete_distribution<std::size_t> hangup_;
};

// A sanitizer's report on the shell's standard error, or nothing.
void check_error_output(const t_shell_session &shell) {
  const std::string err = shell.error_output();
  for (const char *mark : {"Sanitizer", "runtime error:"}) {
    const std::size_t at = err.find(mark);
    if (at != std::string::npos)
      throw t_finding("a sanitizer report: " + err.substr(err.rfind('\n', at) + 1, 4000));
  }
}

// Ctrl-C brings the prompt back from wherever the burst left the shell, once the shell waits:
// for a key, a line of a document, or its programs. (Pressed while it works on a line before its
// programs start, the signal finds none to end; the burst's own Ctrl-C keys land there too.) The
// editor may have read a key before the signal and put it in after it, or be left halfway
// through a key sequence whose rest the terminal threw away: Ctrl-G ends the sequence, Ctrl-A
// Ctrl-K empties the line.
void back_to_an_empty_line(t_shell_session &shell) {
  shell.wait_for_system_call({SYS_pselect6, SYS_read, SYS_ppoll, SYS_wait4, SYS_rt_sigsuspend});
  shell.press_ctrl_c();
  shell.wait_for_line_editor();
  shell.type("\x07\x01\x0b");
}

// The probe must run. The next burst waits for the editor: the terminal would change the keys
// typed before it takes them.
void probe(t_shell_session &shell, long number) {
  const std::string name = "probe-" + std::to_string(number);
  back_to_an_empty_line(shell);
  shell.type("echo " + name + "\r");
  shell.wait_for("\n" + name + "\r\n");
  shell.wait_for_line_editor();
}

// The shell has ended: by itself it is no finding, but a signal or a report at the end is.
void check_end(t_shell_session &shell) {
  try {
    shell.wait_exit();
  } catch (const std::runtime_error &error) {
    throw t_finding(error.what());
  }
  check_error_output(shell);
}

// Runs step; false when the shell ended on the way. A wait in vain for a shell still there is a
// finding.
template <typename t_step>
bool still_running(t_shell_session &shell, t_step step) {
  try {
    step();
    return true;
  } catch (const t_finding &) {
    throw;
  } catch (const std::runtime_error &error) {
    if (shell.holds_terminal()) throw t_finding(std::string("no answer: ") + error.what());
  }
  check_end(shell);
  return false;
}

// Started in the background of a script (make's recipe in one, say), the fuzzer has SIGINT and
// SIGQUIT ignored, and its shells would keep them so, rightly: Ctrl-C would reach nothing, and a
// program or a document waiting on it would look like a shell that stopped answering.
void let_the_keys_through() {
  sigset_t keys;
  sigemptyset(&keys);
  for (const int num : {SIGINT, SIGQUIT}) {
    std::signal(num, SIG_DFL);
    sigaddset(&keys, num);
  }
  sigprocmask(SIG_UNBLOCK, &keys, nullptr);
}

// A shell on its terminal and what the fuzzer expects of them. Its programs are declared first
// so that they go last: once the shell is killed, what it left is killed too.
struct t_session {
  t_session(const t_world &world, std::string mark)
      : programs(std::move(mark)), shell(world.options(programs.mark())) {}

  t_session_programs programs;
  t_shell_session shell;
  t_expected_modes modes;
  // A line that ran stty is in the shell's history, where keys could take it up again, edited, and
  // change the modes: no keys are typed into this shell any more.
  bool stty_in_history = false;
};

// The line is done once every key typed has been read and the shell waits for a key again.
void wait_for_the_next_line(t_shell_session &shell) {
  shell.wait_until_keys_read();
  shell.wait_for_system_call({SYS_pselect6, SYS_ppoll});
}

// A program at the prompt waits for a line, and meanwhile the terminal's settings are the ones it
// was given: the shell's answer, and what they must be. Its word is typed as arithmetic, so the
// echo of the line never holds it. No stty in it: a burst that takes it from the history and
// edits it must not change the modes.
void look_at_modes(t_session &session, long number) {
  const std::string label = std::to_string(number);
  session.shell.type("sh -c 'echo modes-$((" + label + ")); read line'\r");
  session.shell.wait_for("modes-" + label);
  const termios given = session.shell.settings();
  // A line end with no translation, as every mode takes it.
  session.shell.type("\n");
  wait_for_the_next_line(session.shell);
  if (const std::optional<std::string> fault = session.modes.look(given)) throw t_finding(*fault);
}

// Runs the line of programs with no key pressed: a stopped one must go on by itself.
void run_line(t_session &session, const t_burst &burst) {
  if (burst.typed.find("stty") != std::string::npos) session.stty_in_history = true;
  session.shell.type(burst.typed + "\r");
  if (!burst.says.empty()) session.shell.wait_for(burst.says);
  wait_for_the_next_line(session.shell);
  if (burst.kind == t_kind::setting) session.modes.lasting(burst.typed, burst.sets);
  if (burst.kind == t_kind::restoring) session.modes.back_to_first(burst.typed);
}

// The terminal hangs up while the line runs, or at the prompt: the shell ends, killed by the
// hangup or by itself.
void hang_up(t_session &session, const t_burst &burst) {
  t_shell_session &shell = session.shell;
  if (!burst.typed.empty() && !still_running(shell, [&] {
        shell.type(burst.typed + "\r");
        shell.wait_for(burst.says);
      }))
    throw t_finding("the shell ended before the hangup");
  shell.hang_up();
  int status = 0;
  try {
    status = shell.wait_end();
  } catch (const std::runtime_error &error) {
    throw t_finding(std::string("the shell did not end at the hangup: ") + error.what());
  }
  if (WIFSIGNALED(status) && WTERMSIG(status) != SIGHUP)
    throw t_finding("the shell was killed by signal " + std::to_string(WTERMSIG(status)) +
                    " at the hangup");
  check_error_output(shell);
}

struct t_totals {
  long bursts = 0;
  // By kind.
  std::array<long, 5> made = {};
  std::size_t keys = 0;
  long starts = 0;
};

class t_run {
 public:
  explicit t_run(const t_options &options)
      : options_(options),
        fuzzer_(options.seed),
        end_(std::chrono::steady_clock::now() +
             std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                 std::chrono::duration<double>(options.seconds.value_or(60)))) {}

  const t_totals &totals() const { return totals_; }

  void run() {
    try {
      while (go_on()) next_burst();
      if (session_) end_session();
    } catch (const t_finding &finding) {
      const std::string where = starting_ ? "the start of shell " + std::to_string(totals_.starts)
                                          : "burst " + std::to_string(totals_.bursts) + ", " +
                                                kind_name(burst_.kind) + ": \"" +
                                                visible(burst_.typed) + "\"";
      throw t_finding(std::string(finding.what()) + "\n" + where);
    }
  }

 private:
  bool go_on() const {
    if (options_.bursts) return totals_.bursts < *options_.bursts;
    return std::chrono::steady_clock::now() < end_;
  }

  void next_burst() {
    if (!session_) start_session();
    const long number = ++totals_.bursts;
    burst_ = fuzzer_.burst(number, session_->modes);
    ++totals_.made[static_cast<std::size_t>(burst_.kind)];
    totals_.keys += burst_.typed.size();
    if (burst_.kind == t_kind::keys && session_->stty_in_history) {
      end_session();
      start_session();
    }
    t_session &session = *session_;
    if (burst_.kind == t_kind::hangup) {
      hang_up(session, burst_);
      session_ended();
      return;
    }
    const bool running = still_running(session.shell, [&] {
      if (burst_.kind != t_kind::keys) {
        run_line(session, burst_);
      } else {
        session.shell.type(burst_.typed);
        session.shell.wait_until_keys_read();
      }
      if (session.modes.keys_work()) probe(session.shell, number);
      look_at_modes(session, number);
    });
    if (!running && burst_.kind != t_kind::keys) throw t_finding("the shell ended on the line");
    if (running) check_error_output(session.shell);
    if (!running)
      session_ended();
    else if (number % kBurstsPerShell == 0)
      end_session();
  }

  // The first look at the modes finds a new terminal's, and the settings that the stty of the
  // first settings sets again.
  void start_session() {
    starting_ = true;
    session_.emplace(world_, "VORN_FUZZ_SESSION=" + std::to_string(getpid()) + "-" +
                                 std::to_string(++totals_.starts));
    if (!still_running(session_->shell, [this] { look_at_modes(*session_, 0); }))
      throw t_finding("the shell ended at once");
    starting_ = false;
  }

  // By a line, not by Ctrl-D: a key typed while the terminal still takes the Ctrl-C in line mode
  // is taken by the terminal, and Ctrl-D is one it keeps to itself there. While a stty has the
  // keys changed, Ctrl-C may signal nothing: the last look has left an empty line then.
  void end_session() {
    t_shell_session &shell = session_->shell;
    still_running(shell, [&] {
      if (session_->modes.keys_work()) back_to_an_empty_line(shell);
      shell.type("exit\r");
      check_end(shell);
    });
    session_ended();
  }

  // None of the ended session's programs may run on.
  void session_ended() {
    const std::vector<std::string> left = session_->programs.survivors(kEndBound);
    if (!left.empty()) {
      std::string listed;
      for (const std::string &program : left) listed += "\n  " + program;
      throw t_finding("programs of the ended session still run:" + listed);
    }
    session_.reset();
  }

  const t_options &options_;
  const t_world world_;
  t_fuzzer fuzzer_;
  const std::chrono::steady_clock::time_point end_;
  std::optional<t_session> session_;
  t_burst burst_;
  // Whether a shell is being started, before its first burst.
  bool starting_ = false;
  t_totals totals_;
};

}  // namespace

int main(int argc, char **argv) {
  t_options options;
  try {
    options = parse_options(argc, argv);
  } catch (const std::exception &error) {
    std::fprintf(stderr, "fuzz_keys: %s\nusage: fuzz_keys [--seed N] [--seconds S | --bursts N]\n",
                 error.what());
    return 2;
  }
  std::printf("fuzz_keys: seed %llu\n", static_cast<unsigned long long>(options.seed));
  std::fflush(stdout);
  let_the_keys_through();
  try {
    t_run run(options);
    run.run();
    const t_totals &totals = run.totals();
    std::string made;
    for (const t_kind_weight &kind : kKinds)
      made += ", " + std::to_string(totals.made[static_cast<std::size_t>(kind.kind)]) + " " +
              kind.counted;
    std::printf("fuzz_keys: %ld bursts (%s), %zu key bytes, %ld shells, no finding (seed %llu)\n",
                totals.bursts, made.substr(2).c_str(), totals.keys, totals.starts,
                static_cast<unsigned long long>(options.seed));
    return 0;
  } catch (const t_finding &finding) {
    std::printf("fuzz_keys: FINDING with seed %llu\n%s\n",
                static_cast<unsigned long long>(options.seed), finding.what());
    return 1;
  } catch (const std::exception &error) {
    std::printf("fuzz_keys: could not go on: %s\n", error.what());
    return 1;
  }
}
