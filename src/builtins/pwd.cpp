#include "builtins/pwd.h"

#include <unistd.h>

#include "builtins/builtins.h"
#include "libkwx/libkw/libkw.h"
#include "utils/output.h"

int pwd(int out) {
  std::optional<std::string> directory = get_pwd(out);
  if (!directory) return 1;
  directory->push_back('\n');
  kw_write_output(out, *directory);
  return 0;
}

std::optional<std::string> get_pwd(int fd) {
  char buffer[4096];
  if (getcwd(buffer, sizeof buffer) == nullptr) {
    kw_putendl_fd("Error getcwd", fd);
    return std::nullopt;
  }
  return std::string(buffer);
}
