// The lines the key fuzzer types besides its keys: programs that stop or signal their process
// group or themselves, settings of stty that last, programs that run as the terminal hangs up.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "terminal_modes.h"

namespace vorn_fuzz {

struct t_program {
  // '#' stands for the burst's number.
  std::string_view line;
  int weight;
  // What it prints before the burst's number once it started, or went on after its stop; empty:
  // nothing.
  std::string_view says = {};
  // What it sets of the terminal's modes, for a setting that lasts.
  t_mode_change sets = {};
};

// Each ends by itself, the shell going on, once a stopped one is continued; modes that one
// changed before a signal ended or stopped it come back.
extern const std::vector<t_program> kSignalling;
// Each exits with success, and its modes last.
extern const std::vector<t_program> kSettings;
// Each still runs, once it said so, when the terminal hangs up; an empty line hangs up at the
// prompt.
extern const std::vector<t_program> kHangups;

// The line with the burst's number in it.
std::string with_number(std::string_view line, long number);

}  // namespace vorn_fuzz
