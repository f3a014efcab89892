#include "input/invocation.h"

#include <span>
#include <string_view>

#include "output/message.h"

namespace {

constexpr char kUsage[] = "Usage: vorn [-il] [-c STRING | FILE [ARG...]]\n";
constexpr char kHelp[] =
    "Without an argument vorn reads command lines at a prompt, or from standard input.\n"
    "  -c STRING       run the lines of STRING, and end with the last status\n"
    "  FILE [ARG...]   run the lines of FILE (a first line beginning with \"#!\" is skipped)\n"
    "  -i, -l, --login the shell without arguments; no file is read at start\n"
    "  --help          show this help\n"
    "  --version       show the version\n";

struct t_options {
  bool command = false;
};

t_invocation kw_finished(int status);
t_invocation kw_refused(std::string_view message, std::string_view option);
bool kw_read_cluster(std::string_view word, t_options &options, t_invocation &refusal);

}  // namespace

t_invocation kw_read_invocation(int argc, char **argv) {
  const std::span<char *> args(argv, static_cast<std::size_t>(argc));
  t_options options;
  std::size_t at = 1;
  for (; at < args.size(); ++at) {
    const std::string_view word = args[at];
    if (word == "--") {
      ++at;
      break;
    }
    if (word == "--help") {
      kw_message(1, kUsage, kHelp);
      return kw_finished(0);
    }
    if (word == "--version") {
      kw_message(1, "vorn ", VORN_VERSION, "\n");
      return kw_finished(0);
    }
    if (word == "--login") continue;
    if (word.size() < 2 || word[0] != '-') break;
    if (word[1] == '-') return kw_refused("invalid option", word);
    t_invocation refusal;
    if (!kw_read_cluster(word, options, refusal)) return refusal;
  }
  // The operands after the string name the shell and its arguments: there is nothing to put
  // them in, as there is none for the arguments of a script.
  if (options.command) {
    if (at == args.size()) return kw_refused("option requires an argument", "-c");
    return {t_mode::command_string, args[at], 0};
  }
  if (at < args.size()) return {t_mode::script_file, args[at], 0};
  return {};
}

namespace {

t_invocation kw_finished(int status) {
  return {t_mode::finished, {}, status};
}

// A refusal needs no memory.
t_invocation kw_refused(std::string_view message, std::string_view option) {
  kw_error_message("vorn: ", option, ": ", message, "\n", kUsage);
  return kw_finished(2);
}

// A word of one-letter options, like -lc; false, with the refusal, for a letter it has not.
bool kw_read_cluster(std::string_view word, t_options &options, t_invocation &refusal) {
  for (const char letter : word.substr(1)) {
    if (letter == 'c') {
      options.command = true;
    } else if (letter != 'i' && letter != 'l') {
      // Names the one bad letter, not its word: "-lx" is refused as "-x".
      const char option[] = {'-', letter, '\0'};
      refusal = kw_refused("invalid option", option);
      return false;
    }
  }
  return true;
}

}  // namespace
