// What the shell was started to do, read from its arguments.
#pragma once

#include <string_view>

enum class t_mode {
  person,          // command lines from standard input: at a prompt, or echoed off a terminal
  command_string,  // -c STRING
  script_file,     // FILE [ARG...]
  finished,        // --help, --version or a bad option: nothing more to do
};

struct t_invocation {
  t_mode mode = t_mode::person;
  // The command string, or the name of the script file.
  std::string_view text;
  // What a finished invocation ends with.
  int status = 0;
};

// Reads argv. With no argument, -i, -l, --login or an argv[0] beginning with "-", the shell
// reads standard input as it always did. --help and --version print what they ask for; a bad
// option prints its message and the usage line on standard error, for status 2.
t_invocation kw_read_invocation(int argc, char **argv);
