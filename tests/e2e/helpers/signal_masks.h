// Signal masks as /proc shows them, for checking what a process ignores or handles.
#pragma once

#include <signal.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace vorn_e2e {

// The mask of the line "name:\t<hex>" in a /proc status text.
inline std::uint64_t mask_of(const std::string &status, const std::string &name) {
  const std::string::size_type at = status.find(name + ":\t");
  if (at == std::string::npos) throw std::runtime_error("no " + name + " in " + status);
  return std::stoull(status.substr(at + name.size() + 2, 16), nullptr, 16);
}

inline std::uint64_t signal_bit(int num) {
  return std::uint64_t{1} << (num - 1);
}

// What a shell the test starts inherits ignored: the test's own, less SIGPIPE, which the
// launcher puts back to its default.
inline std::uint64_t inherited_ignored() {
  std::ifstream in("/proc/self/status");
  std::ostringstream text;
  text << in.rdbuf();
  return mask_of(text.str(), "SigIgn") & ~signal_bit(SIGPIPE);
}

}  // namespace vorn_e2e
