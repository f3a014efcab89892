/*
 * Asks getcwd for the current directory; a path that does not fit the 4096-byte buffer with its
 * terminator takes the same error route as other failures.
 */
#include "builtins/pwd.h"

#include <unistd.h>

#include "builtins/builtins.h"
#include "output/output.h"

int pwd(t_output &out) {
  std::optional<std::string> directory = get_pwd(out);
  if (!directory) return 1;
  out << *directory << '\n';
  return 0;
}

std::optional<std::string> get_pwd(int fd) {
  t_output errors(fd);
  return get_pwd(errors);
}

std::optional<std::string> get_pwd(t_output &errors) {
  char buffer[4096];
  if (getcwd(buffer, sizeof buffer) == nullptr) {
    errors << "Error getcwd\n";
    return std::nullopt;
  }
  return std::string(buffer);
}
