#include "builtins/builtins.h"
#include "output/output.h"

// Only the inherited variables: those that export created are handed to programs but not
// listed here.
int print_env(const t_env_store &env, t_output &out) {
  for (const t_env &var : env) {
    if (!var.original) continue;
    out << var.key << '=';
    if (var.value) out << *var.value;
    out << '\n';
  }
  return 0;
}
