// Random scripts run through every way the shell takes a script, under random faults: failed
// allocations, a limit on the address space, SIGINT and SIGQUIT at chosen moments. What must
// hold, whatever the fault: no line of a here-document body ever runs as a command (each would
// create a marker file), no sanitizer reports, the shell ends, and it dies of no signal but the
// one sent to it where it keeps no handler. Where the fault never came into play, stdout,
// stderr and status are those of the fault-free run; the fault-free runs agree across the ways
// in that read the script alike.
//   fuzz_scripts [--seed N] [--seconds S | --scripts N] [--script I] [--kinds K,...]
//                [--faults F,...] [--expect-finding] [--shell P] [--plain-shell P] [--shim P]
//                [--findings DIR] [--jobs N]
// Kinds: command-string, script-file, stdin-file, stdin-pipe, stdin-socket, dev-stdin-pipe.
// Faults: allocation, memory, signal, or none.
// Script I of a seed is the same script with the same faults whatever ran before it: --script
// replays it alone. N jobs take the scripts in turns, each in a directory of its own.
#include <sys/prctl.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "../../support/files.h"
#include "script_maker.h"
#include "shell_run.h"

namespace vorn_fuzz {
namespace {

namespace fs = std::filesystem;
using t_clock = std::chrono::steady_clock;
constexpr int kFaultRunsPerKind = 2;
// Reproducers kept at most: a broken build finds the same fault over and over.
constexpr int kKeptFindings = 50;
volatile sig_atomic_t stop_asked = 0;

struct t_options {
  std::uint64_t seed = std::random_device{}();
  double seconds = 60;
  std::optional<long> scripts;
  std::optional<long> only_script;
  std::set<t_kind> kinds{std::begin(kKinds), std::end(kKinds)};
  std::set<t_fault::t_type> faults = {t_fault::t_type::allocation, t_fault::t_type::memory_limit,
                                      t_fault::t_type::signal};
  bool expect_finding = false;
  int jobs = 1;
  t_binaries binaries{VORN_BINARY, VORN_PLAIN_BINARY, VORN_FAIL_ALLOC_SHIM};
  fs::path findings = VORN_FINDINGS_DIR;
};

std::vector<std::string> split(const std::string &list) {
  std::vector<std::string> items;
  std::istringstream in(list);
  for (std::string item; std::getline(in, item, ',');) items.push_back(item);
  return items;
}

t_kind kind_named(const std::string &name) {
  for (const t_kind kind : kKinds)
    if (name_of(kind) == name) return kind;
  throw std::invalid_argument("unknown kind " + name);
}

t_fault::t_type fault_named(const std::string &name) {
  static const std::map<std::string, t_fault::t_type> names = {
      {"allocation", t_fault::t_type::allocation},
      {"memory", t_fault::t_type::memory_limit},
      {"signal", t_fault::t_type::signal}};
  const auto found = names.find(name);
  if (found == names.end()) throw std::invalid_argument("unknown fault " + name);
  return found->second;
}

t_options parse_options(int argc, char **argv) {
  t_options options;
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (name == "--expect-finding") {
      options.expect_finding = true;
      continue;
    }
    if (i + 1 == argc) throw std::invalid_argument(name + " needs a value");
    const std::string value = argv[++i];
    if (name == "--seed") {
      options.seed = std::stoull(value);
    } else if (name == "--seconds") {
      options.seconds = std::stod(value);
    } else if (name == "--scripts") {
      options.scripts = std::stol(value);
    } else if (name == "--script") {
      options.only_script = std::stol(value);
    } else if (name == "--kinds") {
      options.kinds.clear();
      for (const std::string &kind : split(value)) options.kinds.insert(kind_named(kind));
    } else if (name == "--faults") {
      // "none": the fault-free runs alone.
      options.faults.clear();
      for (const std::string &fault : split(value))
        if (fault != "none") options.faults.insert(fault_named(fault));
    } else if (name == "--shell") {
      options.binaries.shell = fs::absolute(value);
    } else if (name == "--plain-shell") {
      options.binaries.plain_shell = fs::absolute(value);
    } else if (name == "--shim") {
      options.binaries.shim = fs::absolute(value);
    } else if (name == "--jobs") {
      options.jobs = std::max(1, std::stoi(value));
    } else if (name == "--findings") {
      options.findings = fs::absolute(value);
    } else {
      throw std::invalid_argument("unknown option " + name);
    }
  }
  return options;
}

// Control bytes made readable, and the middle of a long line left out.
std::string visible(std::string_view bytes, std::size_t longest = 400) {
  std::string shown;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(bytes[i]);
    if (i - line_start == longest / 2) {
      const std::size_t end = bytes.find_first_of("\r\n", i);
      const std::size_t stop = end == std::string_view::npos ? bytes.size() : end;
      if (stop - i > longest) {
        shown += "<" + std::to_string(stop - i - 40) + " bytes>";
        i = stop - 40;
      }
    }
    if (byte == '\n' || byte == '\r') {
      shown += byte == '\n' ? "\\n\n" : "\\r";
      if (byte == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')) shown += "\n";
      line_start = i + 1;
    } else if (byte < 32 || byte == 127) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      shown += escaped;
    } else {
      shown += static_cast<char>(byte);
    }
  }
  return shown;
}

std::string status_text(const t_result &result) {
  if (result.timed_out) return "no end";
  if (WIFEXITED(result.wait_status))
    return "status " + std::to_string(WEXITSTATUS(result.wait_status));
  return std::string("killed by ") + strsignal(WTERMSIG(result.wait_status));
}

std::uint64_t mix(std::uint64_t seed, std::uint64_t n) {
  std::uint64_t z = seed + 0x9e3779b97f4a7c15ULL * (n + 1);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

struct t_finding {
  std::string what;
  t_kind kind;
  t_fault fault;
  t_result result;
  std::optional<t_result> reference;
};

struct t_figures {
  long scripts = 0;
  long runs = 0;
  std::map<std::string, long> faults;  // by kind, "fired" and "sent" among them
  std::map<std::string, long> findings;
  std::map<std::string, long> first_finding_script;

  void add(const t_figures &other) {
    scripts += other.scripts;
    runs += other.runs;
    for (const auto &[name, count] : other.faults) faults[name] += count;
    for (const auto &[what, count] : other.findings) findings[what] += count;
    for (const auto &[what, n] : other.first_finding_script) {
      const auto [at, fresh] = first_finding_script.emplace(what, n);
      if (!fresh) at->second = std::min(at->second, n);
    }
  }

  long finding_count() const {
    long count = 0;
    for (const auto &[what, n] : findings) count += n;
    return count;
  }
};

// What the jobs share: the output, the count of reproducers kept, and counts for the progress.
struct t_shared {
  std::mutex output;
  std::atomic<int> kept = 0;
  std::atomic<long> scripts = 0;
  std::atomic<long> runs = 0;
  std::atomic<long> findings = 0;
  const t_clock::time_point start = t_clock::now();
};

class t_fuzzer {
 public:
  t_fuzzer(const t_options &options, t_shared &shared, int job)
      : options_(options),
        shared_(shared),
        job_(job),
        names_{world_.markers(), world_.work()},
        end_(t_clock::now() + std::chrono::duration_cast<t_clock::duration>(
                                  std::chrono::duration<double>(options.seconds))) {
    if (options.faults.contains(t_fault::t_type::memory_limit))
      memory_base_ = measure_memory_base(world_, options.binaries);
  }

  const t_figures &figures() const { return figures_; }

  void run() {
    if (options_.only_script) return fuzz_script(*options_.only_script);
    for (long n = 1 + job_;; n += options_.jobs) {
      if (options_.scripts && n > *options_.scripts) break;
      if (time_up()) break;
      fuzz_script(n);
    }
  }

 private:
  // Only a run for a time ends in the middle of a script.
  bool time_up() const {
    return stop_asked != 0 ||
           (!options_.only_script && !options_.scripts && t_clock::now() >= end_);
  }

  // The fault-free runs first, each kind of input checked against the others; then the faulty
  // ones, each against its kind's fault-free run. The first finding ends the script.
  void fuzz_script(long n) {
    std::mt19937_64 random(mix(options_.seed, static_cast<std::uint64_t>(n)));
    script_ = make_script(random, names_);
    number_ = n;
    ++figures_.scripts;
    ++shared_.scripts;
    references_.clear();
    plain_references_.clear();
    try {
      for (const t_kind kind : options_.kinds)
        if (fits(kind, script_.text.size()) && !time_up()) reference(kind, random());
      compare_kinds();
      for (const t_kind kind : options_.kinds) {
        if (!fits(kind, script_.text.size())) continue;
        for (int i = 0; i < kFaultRunsPerKind && !time_up(); ++i) fault_run(kind, random);
      }
    } catch (const t_finding &finding) {
      report(finding);
    }
  }

  void reference(t_kind kind, std::uint64_t timing_seed) {
    const t_result result = run(kind, {}, timing_seed);
    check(kind, {}, result, nullptr);
    references_.emplace(kind, result);
  }

  // The ways of reading a script that must give the same result.
  void compare_kinds() const {
    const std::vector<std::pair<t_kind, t_kind>> pairs = {
        {t_kind::input_file, t_kind::input_pipe},
        {t_kind::input_file, t_kind::input_socket},
        {t_kind::script_file, t_kind::command_string},
        {t_kind::script_file, t_kind::dev_stdin}};
    for (const auto &[first, second] : pairs) {
      if (!references_.contains(first) || !references_.contains(second)) continue;
      // A program that reads the shell's standard input reads the script only where the script
      // is that input.
      if (second == t_kind::dev_stdin && script_.reads_standard_input) continue;
      const t_result &one = references_.at(first);
      const t_result &other = references_.at(second);
      if (const std::optional<std::string> difference = differs(one, other))
        throw t_finding{std::string("the fault-free runs from ") + std::string(name_of(first)) +
                            " and " + std::string(name_of(second)) + " differ: " + *difference,
                        second,
                        {},
                        other,
                        one};
    }
  }

  void fault_run(t_kind kind, std::mt19937_64 &random) {
    const t_fault fault = pick_fault(kind, random);
    const std::uint64_t timing_seed = random();
    if (fault.type == t_fault::t_type::none) return;
    t_result result = run(kind, fault, timing_seed);
    const bool limited = fault.type == t_fault::t_type::memory_limit;
    const t_result &reference = limited ? plain_references_.at(kind) : references_.at(kind);
    // Only what the shell says of a shortage shows that the limit was met.
    if (limited) result.fault_fired = result.err != reference.err;
    count_fault(fault, result);
    check(kind, fault, result, &reference);
  }

  t_fault pick_fault(t_kind kind, std::mt19937_64 &random) {
    std::vector<t_fault::t_type> types;
    for (const auto &[type, weight] :
         std::vector<std::pair<t_fault::t_type, int>>{{t_fault::t_type::allocation, 4},
                                                      {t_fault::t_type::signal, 4},
                                                      {t_fault::t_type::memory_limit, 1}})
      if (options_.faults.contains(type)) types.insert(types.end(), weight, type);
    // Drawn the same way whatever is allowed: script I keeps its faults.
    const std::size_t choice = random() % 9;
    const std::uint64_t a = random();
    const std::uint64_t b = random();
    const std::uint64_t c = random();
    t_fault fault;
    if (types.empty()) return fault;
    fault.type = types[choice % types.size()];
    const t_result &reference = references_.at(kind);
    switch (fault.type) {
      case t_fault::t_type::allocation:
        fault.first = 1 + a % std::max(1UL, reference.allocations);
        fault.run = 1 + b % 5;
        break;
      case t_fault::t_type::memory_limit:
        fault.limit_kb = memory_limit(kind, a);
        break;
      default:
        pick_signal(kind, reference, fault, a, b, c);
    }
    return fault;
  }

  void pick_signal(t_kind kind, const t_result &reference, t_fault &fault, std::uint64_t a,
                   std::uint64_t b, std::uint64_t c) const {
    fault.type = t_fault::t_type::signal;
    fault.signal = a % 10 < 7 ? SIGINT : SIGQUIT;
    // Only a pipe or a socket makes the shell wait for the bytes of a line.
    const bool waits_for_bytes =
        kind == t_kind::input_pipe || kind == t_kind::input_socket || kind == t_kind::dev_stdin;
    const t_moment moments[] = {t_moment::reading, t_moment::fifo_wait, t_moment::fifo_wait,
                                t_moment::programs, t_moment::any};
    fault.moment = moments[(a / 10) % 5];
    if (fault.moment == t_moment::reading && !waits_for_bytes) fault.moment = t_moment::any;
    fault.which_wait = 1 + static_cast<int>(b % 8);
    const double span_us = fault.moment == t_moment::any ? reference.seconds * 1.2e6 : 3000;
    fault.delay_us = static_cast<int>(static_cast<double>(c % 1000000) / 1e6 * span_us);
  }

  // Near what the script needs: from the shell's size at rest, which a start needs, to a little
  // above twice what the fault-free run took beyond it, as the shim saw its peak.
  unsigned long memory_limit(t_kind kind, std::uint64_t a) {
    if (!plain_references_.contains(kind)) {
      t_fault unlimited;
      unlimited.type = t_fault::t_type::memory_limit;
      const t_result plain = run(kind, unlimited, 1);
      check(kind, {}, plain, &references_.at(kind));
      plain_references_.emplace(kind, plain);
    }
    const unsigned long peak = std::max(plain_references_.at(kind).peak_kb, memory_base_);
    return memory_base_ + a % (2 * (peak - memory_base_) + 4096);
  }

  t_result run(t_kind kind, const t_fault &fault, std::uint64_t timing_seed) {
    ++figures_.runs;
    ++shared_.runs;
    return run_shell(world_, options_.binaries, script_.text, kind, fault, timing_seed);
  }

  void count_fault(const t_fault &fault, const t_result &result) {
    static const std::map<t_fault::t_type, std::string> names = {
        {t_fault::t_type::allocation, "allocation failures"},
        {t_fault::t_type::memory_limit, "memory limits"},
        {t_fault::t_type::signal, "signals"}};
    std::string name = names.at(fault.type);
    if (fault.type == t_fault::t_type::signal)
      name = std::string(fault.signal == SIGINT ? "SIGINT" : "SIGQUIT") + " " +
             moment_name(fault.moment);
    ++figures_.faults[name];
    if (result.fault_fired) ++figures_.faults[name + ", fired"];
  }

  static std::string moment_name(t_moment moment) {
    switch (moment) {
      case t_moment::reading:
        return "while reading";
      case t_moment::fifo_wait:
        return "in a FIFO wait";
      case t_moment::programs:
        return "while programs run";
      case t_moment::any:
        return "at a random time";
    }
    return "";
  }

  // What must hold of every run; where the fault did not come into play, the result is the
  // reference's.
  void check(t_kind kind, const t_fault &fault, const t_result &result,
             const t_result *reference) const {
    const auto found = [&](const std::string &what) {
      return t_finding{what, kind, fault, result,
                       reference ? std::optional<t_result>(*reference) : std::nullopt};
    };
    const std::vector<std::string> markers = world_.markers_found();
    if (!markers.empty()) {
      std::string names;
      for (const std::string &marker : markers) names += " " + marker;
      throw found("a here-document's body ran as commands: markers" + names);
    }
    for (const char *mark : {"Sanitizer", "runtime error:"})
      if (result.err.find(mark) != std::string::npos) throw found("a sanitizer report");
    if (result.timed_out) throw found("the shell did not end: " + result.state);
    if (WIFSIGNALED(result.wait_status) && !killed_as_sent(kind, fault, result))
      throw found(std::string("the shell was killed by ") +
                  strsignal(WTERMSIG(result.wait_status)));
    if (reference == nullptr || !unaffected(kind, fault, result, *reference)) return;
    if (const std::optional<std::string> difference = differs(*reference, result))
      throw found("where the fault did not come into play, the result differs: " + *difference);
  }

  // Only in command mode has the shell no handler for the signal sent.
  static bool killed_as_sent(t_kind kind, const t_fault &fault, const t_result &result) {
    return fault.type == t_fault::t_type::signal && result.fault_fired &&
           !is_standard_input(kind) && WTERMSIG(result.wait_status) == fault.signal;
  }

  // A fault that did not fire; SIGQUIT in the shell's wait for a FIFO, which leaves it waiting;
  // a memory limit the shell said nothing of, for a shortage it met must be told.
  static bool unaffected(t_kind kind, const t_fault &fault, const t_result &result,
                         const t_result &reference) {
    switch (fault.type) {
      case t_fault::t_type::none:
        return true;
      case t_fault::t_type::memory_limit:
        return result.err == reference.err;
      case t_fault::t_type::signal:
        if (fault.signal == SIGQUIT && fault.moment == t_moment::fifo_wait &&
            is_standard_input(kind))
          return true;
        return !result.fault_fired;
      case t_fault::t_type::allocation:
        return !result.fault_fired;
    }
    return false;
  }

  static std::optional<std::string> differs(const t_result &expected, const t_result &got) {
    if (expected.out != got.out)
      return "stdout \"" + visible(got.out) + "\" instead of \"" + visible(expected.out) + "\"";
    if (expected.err != got.err)
      return "stderr \"" + visible(got.err) + "\" instead of \"" + visible(expected.err) + "\"";
    if (status_text(expected) != status_text(got))
      return status_text(got) + " instead of " + status_text(expected);
    return std::nullopt;
  }

  void report(const t_finding &finding) {
    const std::lock_guard<std::mutex> one_at_a_time(shared_.output);
    ++shared_.findings;
    ++figures_.findings[finding.what.substr(0, finding.what.find(':'))];
    figures_.first_finding_script.try_emplace(finding.what.substr(0, finding.what.find(':')),
                                              number_);
    std::printf(
        "fuzz_scripts: FINDING in script %ld of seed %llu after %.0f s (replay: --seed %llu "
        "--script %ld)\n  input: %s\n  fault: %s\n  what broke: %s\n  %s; stderr: \"%s\"\n"
        "  script:\n%s\n",
        number_, static_cast<unsigned long long>(options_.seed),
        std::chrono::duration<double>(t_clock::now() - shared_.start).count(),
        static_cast<unsigned long long>(options_.seed), number_,
        std::string(name_of(finding.kind)).c_str(), describe(finding.fault).c_str(),
        finding.what.c_str(), status_text(finding.result).c_str(),
        visible(finding.result.err).c_str(), visible(script_.text).c_str());
    if (++shared_.kept <= kKeptFindings) keep(finding);
    std::fflush(stdout);
  }

  // The reproducer: the script's bytes and what the run gave, in a folder of its own.
  void keep(const t_finding &finding) const {
    const fs::path dir = options_.findings / ("seed-" + std::to_string(options_.seed) + "-script-" +
                                              std::to_string(number_));
    fs::create_directories(dir);
    vorn_test::write_file(dir / "script", script_.text);
    vorn_test::write_file(dir / "out", finding.result.out);
    vorn_test::write_file(dir / "err", finding.result.err);
    if (finding.reference) {
      vorn_test::write_file(dir / "reference-out", finding.reference->out);
      vorn_test::write_file(dir / "reference-err", finding.reference->err);
    }
    std::ostringstream about;
    about << "input: " << name_of(finding.kind) << "\nfault: " << describe(finding.fault)
          << "\nwhat broke: " << finding.what << "\nresult: " << status_text(finding.result)
          << "\nmarkers and the directory it ran in: " << world_.root().string()
          << "\nreplay: fuzz_scripts --seed " << options_.seed << " --script " << number_ << "\n";
    vorn_test::write_file(dir / "finding", about.str());
    std::printf("  kept in %s\n", dir.c_str());
  }

  const t_options &options_;
  t_shared &shared_;
  const int job_;
  const t_world world_;
  const t_script_names names_;
  const t_clock::time_point end_;
  unsigned long memory_base_ = 0;
  t_script script_;
  long number_ = 0;
  std::map<t_kind, t_result> references_;
  std::map<t_kind, t_result> plain_references_;
  t_figures figures_;
};

void print_figures(const t_options &options, const t_figures &figures, double seconds) {
  std::printf("fuzz_scripts: %ld scripts, %ld runs in %.0f s (seed %llu)\n", figures.scripts,
              figures.runs, seconds, static_cast<unsigned long long>(options.seed));
  long injected = 0;
  for (const auto &[name, count] : figures.faults)
    if (!name.ends_with(", fired")) injected += count;
  std::printf("  faults injected: %ld\n", injected);
  for (const auto &[name, count] : figures.faults) {
    if (name.ends_with(", fired")) continue;
    const auto fired = figures.faults.find(name + ", fired");
    std::printf("    %-40s %6ld, %ld of them fired\n", name.c_str(), count,
                fired == figures.faults.end() ? 0L : fired->second);
  }
  std::printf("  findings: %ld\n", figures.finding_count());
  for (const auto &[what, count] : figures.findings)
    std::printf("    %-40s %6ld, first in script %ld\n", what.c_str(), count,
                figures.first_finding_script.at(what));
}

// The first SIGINT, SIGTERM or SIGHUP ends the run after the shells running now, with its
// figures and nothing left behind; the next one ends it at once.
void ask_to_stop(int num) {
  stop_asked = 1;
  std::signal(num, SIG_DFL);
}

// Started in the background of a script, the fuzzer has SIGINT and SIGQUIT blocked or ignored;
// its shells start with every signal's default. A reader of a pipe that went away is an error,
// not an end.
void take_signals() {
  sigset_t keys;
  sigemptyset(&keys);
  for (const int num : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) sigaddset(&keys, num);
  sigprocmask(SIG_UNBLOCK, &keys, nullptr);
  for (const int num : {SIGINT, SIGTERM, SIGHUP}) std::signal(num, ask_to_stop);
  std::signal(SIGPIPE, SIG_IGN);
  // What a shell killed by a signal left running comes back here, to be ended with its run.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
}

// The jobs side by side, a line of progress a minute; the figures of them all. Throws what
// stopped a job.
t_figures run_jobs(const t_options &options) {
  t_shared shared;
  std::vector<std::unique_ptr<t_fuzzer>> fuzzers;
  for (int job = 0; job < options.jobs; ++job)
    fuzzers.push_back(std::make_unique<t_fuzzer>(options, shared, job));
  std::atomic<int> running = options.jobs;
  std::vector<std::string> errors(static_cast<std::size_t>(options.jobs));
  std::vector<std::thread> threads;
  for (int job = 0; job < options.jobs; ++job)
    threads.emplace_back([&, job] {
      try {
        fuzzers[static_cast<std::size_t>(job)]->run();
      } catch (const std::exception &error) {
        errors[static_cast<std::size_t>(job)] = error.what();
      }
      --running;
    });
  for (auto next = t_clock::now() + std::chrono::minutes(1); running > 0;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (t_clock::now() < next) continue;
    next += std::chrono::minutes(1);
    const std::lock_guard<std::mutex> one_at_a_time(shared.output);
    std::printf("fuzz_scripts: %ld scripts, %ld runs, %ld findings so far\n", shared.scripts.load(),
                shared.runs.load(), shared.findings.load());
    std::fflush(stdout);
  }
  for (std::thread &thread : threads) thread.join();
  for (const std::string &error : errors)
    if (!error.empty()) throw std::runtime_error(error);
  t_figures figures;
  for (const auto &fuzzer : fuzzers) figures.add(fuzzer->figures());
  return figures;
}

}  // namespace
}  // namespace vorn_fuzz

int main(int argc, char **argv) {
  using namespace vorn_fuzz;
  t_options options;
  try {
    options = parse_options(argc, argv);
  } catch (const std::exception &error) {
    std::fprintf(stderr,
                 "fuzz_scripts: %s\nusage: fuzz_scripts [--seed N] [--seconds S | --scripts N] "
                 "[--script I] [--kinds K,...] [--faults F,...] [--expect-finding] [--shell P] "
                 "[--plain-shell P] [--shim P] [--findings DIR] [--jobs N]\n",
                 error.what());
    return 2;
  }
  std::printf("fuzz_scripts: seed %llu\n", static_cast<unsigned long long>(options.seed));
  std::fflush(stdout);
  if (options.only_script) options.jobs = 1;
  take_signals();
  const auto start = std::chrono::steady_clock::now();
  try {
    const t_figures figures = run_jobs(options);
    print_figures(options, figures,
                  std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    const bool found = figures.finding_count() > 0;
    if (options.expect_finding)
      std::printf("fuzz_scripts: %s\n",
                  found ? "the broken build was caught" : "NOTHING FOUND in a broken build");
    return found == options.expect_finding ? 0 : 1;
  } catch (const std::exception &error) {
    std::printf("fuzz_scripts: could not go on: %s\n", error.what());
    return 1;
  }
}
