#include <string>
#include <string_view>

#include "builtins/builtins.h"
#include "output/output.h"

namespace {

int error(std::string_view word, t_output &output);

}  // namespace

// A variable that exists goes whatever its name looks like; only a missing one with an
// impossible name is reported, on the command's output and without a newline.
int unset(t_env_store &env, std::span<const std::string> args, t_output &out) {
  int result = 0;
  for (const std::string &word : args) {
    if (delete_by_key(word, env) == 0) continue;
    if (possible_key(word) == t_key_kind::not_a_name) result = error(word, out);
  }
  return result;
}

namespace {

int error(std::string_view word, t_output &output) {
  output << "bash: unset: `" << word << "': not a valid identifier";
  return 1;
}

}  // namespace
