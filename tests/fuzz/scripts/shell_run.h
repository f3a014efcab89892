// One run of the shell on a script: the script reaches it by one of six ways, under one fault or
// none, in a directory laid out anew for every run. While it runs, the shell is watched through
// /proc: a FIFO it waits to open gets its other end (at once, or after a signal sent in the
// wait), and a signal is sent at the moment the fault asks for.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "../../support/files.h"

namespace vorn_fuzz {

enum class t_kind { command_string, script_file, input_file, input_pipe, input_socket, dev_stdin };
constexpr t_kind kKinds[] = {t_kind::command_string, t_kind::script_file,  t_kind::input_file,
                             t_kind::input_pipe,     t_kind::input_socket, t_kind::dev_stdin};
std::string_view name_of(t_kind kind);
// Whether the shell reads the script as a person's standard input (prompts, the lines echoed, its
// SIGINT and SIGQUIT handlers), not in command mode.
bool is_standard_input(t_kind kind);

// When a signal is sent: while the shell waits for a line's bytes, while it waits to open a
// FIFO, while a program of it runs, or after a delay within the fault-free run's time.
enum class t_moment { reading, fifo_wait, programs, any };

struct t_fault {
  enum class t_type { none, allocation, memory_limit, signal } type = t_type::none;
  // allocation: allocations first to first + run - 1, counted from the shell's start, fail.
  unsigned long first = 0;
  unsigned long run = 1;
  // memory_limit: RLIMIT_AS, in KB, on the build without sanitizers; 0: that build without a
  // limit, the fault-free run the limited ones are measured against.
  unsigned long limit_kb = 0;
  // signal: which, when, and how long after the moment is seen (any: after the start).
  int signal = 0;
  t_moment moment = t_moment::any;
  int which_wait = 1;  // reading: the nth wait for bytes seen
  int delay_us = 0;
};
std::string describe(const t_fault &fault);

// Where everything of the runs lies. The directory a script starts in, its markers' directory
// and the files of one run are the same for every run: the script names them.
class t_world {
 public:
  t_world();

  const std::filesystem::path &root() const { return root_.path(); }
  std::filesystem::path work() const { return root() / "work"; }
  std::filesystem::path markers() const { return root() / "marks"; }
  // The directory laid out as a script finds it: files, a directory, FIFOs; no marker.
  void lay_out() const;
  std::vector<std::string> markers_found() const;

 private:
  vorn_test::t_temp_dir root_{"vorn-fuzz-scripts"};
};

struct t_binaries {
  std::filesystem::path shell;        // the one every run uses, but those under a memory limit
  std::filesystem::path plain_shell;  // built without sanitizers: they need the address space
  std::filesystem::path shim;         // the allocation-failure shim, preloaded into every run
};

struct t_result {
  std::string out;
  std::string err;
  int wait_status = 0;
  bool timed_out = false;
  // The fault was there: a failed allocation, a signal sent while the shell still ran. A memory
  // limit is not seen: only what the shell says of it tells.
  bool fault_fired = false;
  // As the shim saw them at the end: the allocations and the largest address space (kB).
  unsigned long allocations = 0;
  unsigned long peak_kb = 0;
  double seconds = 0;
  // What the shell was doing when the run timed out.
  std::string state;
};

// The script's kind of input cannot carry it: a command string is one argument.
bool fits(t_kind kind, std::size_t script_size);

// timing_seed: the sizes of the pieces a pipe or socket is fed in, and the delays before the
// other end of a FIFO comes.
t_result run_shell(const t_world &world, const t_binaries &binaries, std::string_view script,
                   t_kind kind, const t_fault &fault, std::uint64_t timing_seed);

// The plain build's address space at rest, in kB.
unsigned long measure_memory_base(const t_world &world, const t_binaries &binaries);

}  // namespace vorn_fuzz
