// Random scripts of the shell's language whose result does not depend on timing: pipelines of
// programs and built-ins with redirections to files of every kind and to FIFOs, here-documents,
// long lines and every line end. Every line of every here-document body creates a marker file
// if it is ever run as a command; nothing else in a script does.
#pragma once

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>

namespace vorn_fuzz {

// The names a script uses, relative to the directory it starts in (see t_world).
struct t_script_names {
  // Where the markers go: an absolute path, outside the directory the script may change.
  std::filesystem::path markers;
  // The directory the script starts in, absolute: `cd` goes back there.
  std::filesystem::path work;
};

struct t_script {
  std::string text;
  // Some program reads the shell's own standard input (`head -c N` before a line of data): the
  // result depends on what that input is.
  bool reads_standard_input = false;
  // The longest line, in bytes.
  std::size_t longest_line = 0;
};

// 1 to 8 lines; about one script in thirty holds a line of 4 to 24 MB.
t_script make_script(std::mt19937_64 &random, const t_script_names &names);

}  // namespace vorn_fuzz
