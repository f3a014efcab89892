// Processes as /proc shows them, and a FIFO that takes no more bytes, for the tests that watch
// what the shell's programs do.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace vorn_e2e {

// The state letter of process pid ('T' stopped, 'Z' a zombie); 'X' once it is gone.
inline char process_state(const std::string &pid) {
  std::ifstream stat("/proc/" + pid + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return 'X';
  const std::size_t name_end = line.rfind(')');
  return name_end == std::string::npos || name_end + 2 >= line.size() ? 'X' : line[name_end + 2];
}

// The number of the system call process pid is in, or -1 when it runs or is gone.
inline long system_call(const std::string &pid) {
  std::ifstream call("/proc/" + pid + "/syscall");
  long number = -1;
  return call >> number ? number : -1;
}

// A FIFO made at path with a reader that reads nothing: filled, a write to it waits until
// drain() takes what it holds.
class t_full_fifo {
 public:
  explicit t_full_fifo(const std::filesystem::path &path, bool filled = true) {
    if (mkfifo(path.c_str(), 0644) != 0) throw std::runtime_error("mkfifo " + path.string());
    reader_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    filler_ = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (reader_ == -1 || filler_ == -1) throw std::runtime_error("open " + path.string());
    if (!filled) return;
    const std::string block(4096, 'f');
    while (write(filler_, block.data(), block.size()) > 0) {
    }
  }
  t_full_fifo(const t_full_fifo &) = delete;
  t_full_fifo &operator=(const t_full_fifo &) = delete;
  ~t_full_fifo() {
    close(filler_);
    close(reader_);
  }

  void drain() const {
    char bytes[4096];
    while (read(reader_, bytes, sizeof bytes) > 0) {
    }
  }

 private:
  int reader_ = -1;
  int filler_ = -1;
};

}  // namespace vorn_e2e
