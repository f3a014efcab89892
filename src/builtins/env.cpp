#include "builtins/builtins.h"
#include "utils/output.h"

// Only the inherited variables: those that export created are handed to programs but not
// listed here.
int print_env(const t_env_store &env, int out) {
  t_output output(out);
  for (const t_env &var : env) {
    if (!var.original) continue;
    output << var.key << '=';
    if (var.value) output << *var.value;
    output << '\n';
  }
  return 0;
}
