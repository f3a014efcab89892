#include <string>
#include <string_view>

#include "builtins/builtins.h"
#include "builtins/space.h"
#include "output/output.h"

namespace {

bool check_argument(std::string_view word, bool &no_newline);

}  // namespace

int echo(t_output &out, std::span<const std::string> args) {
  bool no_newline = false;
  bool printing = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view word = skip_leading_space(args[i]);
    if (!printing && !check_argument(word, no_newline)) continue;
    printing = true;
    out << word;
    if (i + 1 < args.size()) out << ' ';
  }
  if (!no_newline) out << '\n';
  return 0;
}

namespace {

// A run of '-' and 'n' holding at least one 'n' is an option: it asks for no final newline.
// True when the word is to be printed.
bool check_argument(std::string_view word, bool &no_newline) {
  if (word.find('n') == std::string_view::npos) return true;
  if (word.find_first_not_of("-n") != std::string_view::npos) return true;
  no_newline = true;
  return false;
}

}  // namespace
