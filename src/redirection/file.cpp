#include "redirection/file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "data/data.h"
#include "output/interruptible.h"
#include "output/message.h"

namespace {

int kw_flags_of(t_file_use use);
void kw_refuse(t_data &data, const std::string &name, const char *reason);

}  // namespace

// Opens the file as it will be used and makes one zero-length transfer on it: a directory
// opens for reading but cannot be read. The descriptor that passed is the one kept, so a file
// is opened once (a FIFO is not waited on twice).
t_opened kw_open_redirection_file(t_data &data, const std::string &name, t_file_use use) {
  const bool input = use == t_file_use::input;
  t_opened opened = t_opened::of(kw_open_interruptible(name.c_str(), kw_flags_of(use), 0644));
  if (!opened.fd && errno == EINTR) {
    data.exit_code = 130;
    return t_opened::failed(t_opening::interrupted);
  }
  if (!opened.fd) {
    kw_refuse(data, name, input ? "No such file or directory" : "Permission denied");
    return t_opened::failed(t_opening::refused);
  }
  char byte = 0;
  const int fd = opened.fd.get();
  if ((input ? read(fd, &byte, 0) : write(fd, &byte, 0)) == -1) {
    kw_refuse(data, name, "Permission denied");
    return t_opened::failed(t_opening::refused);
  }
  return opened;
}

namespace {

int kw_flags_of(t_file_use use) {
  constexpr int kFlags[] = {
      O_RDONLY | O_CLOEXEC,                       // input
      O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,   // truncate
      O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC,  // append
  };
  return kFlags[static_cast<int>(use)];
}

void kw_refuse(t_data &data, const std::string &name, const char *reason) {
  data.exit_code = 1;
  kw_error_message("vorn: ", name, ": ", reason, "\n");
}

}  // namespace
