#include "execution/lookup.h"

#include <unistd.h>

#include "data/data.h"
#include "env/env.h"
#include "output/message.h"

namespace {

std::optional<std::string> kw_get_executable_with_path(t_data &data, const std::string &name);
std::optional<std::string> kw_get_executable_without_path(t_data &data, const std::string &name);
std::optional<std::string> search_path(std::string_view path, const std::string &name);
std::optional<std::string> not_found(t_data &data, const std::string &name);

}  // namespace

// Only the first character decides: "bin/ls" is searched along PATH, ".hidden" is not.
std::optional<std::string> kw_get_executable(t_data &data, std::string_view name) {
  std::string command(name);
  if (command.starts_with('.') || command.starts_with('/'))
    return kw_get_executable_with_path(data, command);
  return kw_get_executable_without_path(data, command);
}

namespace {

// Execute permission is asked first: a program that may run, the common case, costs one call.
std::optional<std::string> kw_get_executable_with_path(t_data &data, const std::string &name) {
  if (access(name.c_str(), X_OK) == 0) return name;
  if (access(name.c_str(), F_OK) != 0) {
    data.exit_code = 127;
    kw_error_message("vorn: ", name, " bash: No such file or directery\n");
    return std::nullopt;
  }
  data.exit_code = 126;
  kw_error_message("vorn: ", name, ": permission denied\n");
  return std::nullopt;
}

std::optional<std::string> kw_get_executable_without_path(t_data &data, const std::string &name) {
  const std::string *path = get_value_by_key("PATH", data.env);
  if (path == nullptr) return not_found(data, name);
  std::optional<std::string> found = search_path(*path, name);
  if (!found) return not_found(data, name);
  return found;
}

// The first entry, in PATH order, under which the name may be executed.
std::optional<std::string> search_path(std::string_view path, const std::string &name) {
  std::string candidate;
  const bool found = kw_each_path_entry(path, [&](std::string_view entry) {
    candidate.assign(entry);
    candidate.push_back('/');
    candidate.append(name);
    return access(candidate.c_str(), X_OK) == 0;
  });
  if (!found) return std::nullopt;
  return candidate;
}

std::optional<std::string> not_found(t_data &data, const std::string &name) {
  data.exit_code = 127;
  kw_error_message("vorn: ", name, ": command not found\n");
  return std::nullopt;
}

}  // namespace
