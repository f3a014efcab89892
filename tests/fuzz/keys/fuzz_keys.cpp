// Random keys from the line editor's table, typed in bursts into the shell on a real
// pseudo-terminal. After each burst Ctrl-C and a probe line, `echo probe-N`, whose output must
// come: a shell that stops answering is a finding, as is one killed by a signal or any report of
// a sanitizer on its standard error. A shell that ends (Ctrl-D, `exit`) is started again.
//   fuzz_keys [--seed N] [--seconds S | --bursts N]
// The seed is printed first: the same seed types the same keys again.
#include <sys/resource.h>
#include <sys/syscall.h>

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

#include "shell_session.h"

namespace {

using vorn_e2e::t_shell_options;
using vorn_e2e::t_shell_session;
using vorn_e2e::t_temp_dir;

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

// The shell's world: a PATH of 130 programs, more than the editor lists without asking, and a
// directory of as many files, names that need quotes among them.
class t_world {
 public:
  t_world() {
    std::filesystem::create_directories(dir_.path() / "bin");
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

  t_shell_options options() const {
    t_shell_options options;
    options.environment = vorn_e2e::environment_with(
        {"PATH=" + (dir_.path() / "bin").string() + ":/usr/bin:/bin", "HOME=/nonexistent"});
    options.directory = dir_.path() / "work";
    options.limits = {{RLIMIT_CORE, 0}};
    // Small enough for the editor's pager after its question.
    options.rows = 12;
    options.columns = 80;
    return options;
  }

 private:
  t_temp_dir dir_;
};

class t_fuzzer {
 public:
  explicit t_fuzzer(std::uint64_t seed) : random_(seed) {
    for (const t_key &key : kKeys) weights_.push_back(key.weight);
    pick_ = std::discrete_distribution<std::size_t>(weights_.begin(), weights_.end());
  }

  std::string burst() {
    std::string keys;
    const int count = std::uniform_int_distribution<int>(1, kLongestBurst)(random_);
    for (int i = 0; i < count; ++i) keys += kKeys[pick_(random_)].bytes;
    return keys;
  }

 private:
  std::mt19937_64 random_;
  std::vector<int> weights_;
  std::discrete_distribution<std::size_t> pick_;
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
  shell.wait_for_system_call({SYS_pselect6, SYS_read, SYS_ppoll, SYS_wait4});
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

// By a line, not by Ctrl-D: a key typed while the terminal still takes the Ctrl-C in line mode
// is taken by the terminal, and Ctrl-D is one it keeps to itself there.
void end_shell(t_shell_session &shell) {
  back_to_an_empty_line(shell);
  shell.type("exit\r");
  check_end(shell);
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

struct t_totals {
  long bursts = 0;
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
      if (shell_) still_running(*shell_, [this] { end_shell(*shell_); });
    } catch (const t_finding &finding) {
      throw t_finding(std::string(finding.what()) + "\nburst " + std::to_string(totals_.bursts) +
                      ": \"" + visible(keys_) + "\"");
    }
  }

 private:
  bool go_on() const {
    if (options_.bursts) return totals_.bursts < *options_.bursts;
    return std::chrono::steady_clock::now() < end_;
  }

  void next_burst() {
    if (!shell_) {
      shell_.emplace(world_.options());
      ++totals_.starts;
    }
    keys_ = fuzzer_.burst();
    totals_.keys += keys_.size();
    const long number = ++totals_.bursts;
    const bool running = still_running(*shell_, [&] {
      shell_->type(keys_);
      shell_->wait_until_keys_read();
      probe(*shell_, number);
    });
    if (running) check_error_output(*shell_);
    if (running && number % kBurstsPerShell == 0)
      still_running(*shell_, [this] { end_shell(*shell_); });
    if (!running || number % kBurstsPerShell == 0) shell_.reset();
  }

  const t_options &options_;
  const t_world world_;
  t_fuzzer fuzzer_;
  const std::chrono::steady_clock::time_point end_;
  std::optional<t_shell_session> shell_;
  std::string keys_;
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
    std::printf("fuzz_keys: %ld bursts, %zu key bytes, %ld shells, no finding (seed %llu)\n",
                totals.bursts, totals.keys, totals.starts,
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
