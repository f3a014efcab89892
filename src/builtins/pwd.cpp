/*
 * Prints the directory get_pwd finds; its failure message goes to out too.
 */
#include "builtins/builtins.h"
#include "directory/directory.h"
#include "output/output.h"

int pwd(t_output &out) {
  std::optional<std::string> directory = get_pwd(out);
  if (!directory) return 1;
  out << *directory << '\n';
  return 0;
}
