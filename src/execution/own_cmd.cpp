/*
 * Runs built-ins inside the shell process. One constant table ties each name to its function and
 * to what the shell does afterwards; recognising a name, listing the names and running a command
 * all read it, so they cannot disagree. A new row needs the array's size raised too.
 */
#include "execution/own_cmd.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "builtins/builtins.h"
#include "cmd/cmd.h"
#include "data/data.h"
#include "output/output.h"

namespace {

using t_words = std::span<const std::string>;

struct t_own_cmd {
  std::string_view name;
  int (*run)(t_data &data, t_output &out, t_words words);
  t_outcome after = t_outcome::next_line;
};

// The status is stored in data here because the caller drops the returned number.
int kw_run_exit(t_data &data, t_output &, t_words words) {
  data.exit_code = kw_exit(words, data.input->prompts());
  return data.exit_code;
}

constexpr std::array<t_own_cmd, 7> kOwnCmds = {{
    {"pwd", [](t_data &, t_output &out, t_words) { return pwd(out); }},
    {"env", [](t_data &data, t_output &out, t_words) { return print_env(data.env, out); }},
    {"export",
     [](t_data &data, t_output &out, t_words words) { return kw_export(data.env, words, out); }},
    {"cd", [](t_data &, t_output &out, t_words words) { return move_folder(words, out); }},
    {"unset",
     [](t_data &data, t_output &out, t_words words) { return unset(data.env, words, out); }},
    {"echo", [](t_data &, t_output &out, t_words words) { return echo(out, words); }},
    {"exit", kw_run_exit, t_outcome::stop_shell},
}};

const t_own_cmd *kw_find_own_cmd(std::string_view name) {
  const auto found = std::find_if(kOwnCmds.begin(), kOwnCmds.end(),
                                  [name](const t_own_cmd &cmd) { return cmd.name == name; });
  // The pointer stays valid for the whole run, as the table is static.
  return found == kOwnCmds.end() ? nullptr : &*found;
}

}  // namespace

bool kw_is_own_cmd(std::string_view name) {
  return kw_find_own_cmd(name) != nullptr;
}

std::vector<std::string_view> kw_own_cmd_names() {
  std::vector<std::string_view> names;
  for (const t_own_cmd &cmd : kOwnCmds) names.push_back(cmd.name);
  return names;
}

// Needs a cmd whose executable holds a name from the table and whose args has at least one word:
// {"echo", "hi"} gives words {"hi"}.
t_outcome kw_own_cmd(t_data &data, const t_cmd &cmd, t_output &out) {
  const t_own_cmd *const own = kw_find_own_cmd(*cmd.executable);
  const t_words words = t_words(cmd.args).subspan(1);
  own->run(data, out, words);
  // The row decides this, not the result of run.
  return own->after;
}
