#include "redirection/file.h"

#include <fcntl.h>
#include <unistd.h>

#include "data/data.h"
#include "libkwx/printf/kw_printf.h"

namespace {

bool kw_file_is_usable(t_data &data, const std::string &name, t_file_use use);
int kw_flags_of(t_file_use use);
bool kw_refuse(t_data &data, const char *format, const std::string &name);

}  // namespace

std::optional<int> kw_open_redirection_file(t_data &data, const std::string &name, t_file_use use) {
  if (!kw_file_is_usable(data, name, use)) return std::nullopt;
  return open(name.c_str(), kw_flags_of(use), 0644);
}

namespace {

// Opens the file as it will be used, makes one zero-length transfer and closes it again: a
// directory opens for reading but cannot be read.
bool kw_file_is_usable(t_data &data, const std::string &name, t_file_use use) {
  const bool input = use == t_file_use::input;
  const int probe = open(name.c_str(), kw_flags_of(use), 0644);
  if (probe == -1) {
    return kw_refuse(
        data, input ? "vorn: %s: No such file or directory\n" : "vorn: %s: Permission denied\n",
        name);
  }
  char byte = 0;
  const ssize_t moved = input ? read(probe, &byte, 0) : write(probe, &byte, 0);
  close(probe);
  if (moved == -1) return kw_refuse(data, "vorn: %s: Permission denied\n", name);
  return true;
}

int kw_flags_of(t_file_use use) {
  constexpr int kFlags[] = {
      O_RDONLY | O_CLOEXEC,                       // input
      O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,   // truncate
      O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC,  // append
  };
  return kFlags[static_cast<int>(use)];
}

bool kw_refuse(t_data &data, const char *format, const std::string &name) {
  data.exit_code = 1;
  kw_eprintf(format, name.c_str());
  return false;
}

}  // namespace
