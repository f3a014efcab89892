// Finds the program a command name stands for.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct t_data;

// The path to run; none after the message, with exit_code set to 127 or 126.
std::optional<std::string> kw_get_executable(t_data &data, std::string_view name);
