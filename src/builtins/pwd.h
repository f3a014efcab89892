// The current directory, for the prompt, cd and pwd.
#pragma once

#include <optional>
#include <string>

#include "output/output.h"

// The absolute path of the current directory; none after "Error getcwd\n" was written to fd.
std::optional<std::string> get_pwd(int fd);
// The same, with "Error getcwd\n" given to errors.
std::optional<std::string> get_pwd(t_output &errors);
