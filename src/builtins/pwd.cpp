#include "builtins/pwd.h"

#include <unistd.h>

#include "libkwx/libkw/libkw.h"

std::optional<std::string> get_pwd(int fd) {
  char buffer[4096];
  if (getcwd(buffer, sizeof buffer) == nullptr) {
    kw_putendl_fd("Error getcwd", fd);
    return std::nullopt;
  }
  return std::string(buffer);
}
