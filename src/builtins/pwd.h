// The current directory, for the prompt, cd and pwd.
#pragma once

#include <optional>
#include <string>

// The absolute path of the current directory; none after "Error getcwd\n" was written to fd.
std::optional<std::string> get_pwd(int fd);
