// Finds the program a command name stands for.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct t_data;

// The path to run; none after the message, with exit_code set to 127 or 126.
std::optional<std::string> kw_get_executable(t_data &data, std::string_view name);

// Hands each entry of a PATH value to visit, in order, until visit gives true (then true);
// empty entries are passed over: they never stand for the current directory.
template <typename t_visit>
bool kw_each_path_entry(std::string_view path, t_visit visit) {
  while (!path.empty()) {
    const std::size_t colon = path.find(':');
    const std::string_view entry = path.substr(0, colon);
    path = colon == std::string_view::npos ? std::string_view() : path.substr(colon + 1);
    if (!entry.empty() && visit(entry)) return true;
  }
  return false;
}
