// What the fuzz targets share: the failure of a checked property, captured standard error and
// a private working directory.
#pragma once

#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "../support/files.h"

namespace fuzz {

// The descriptor reports go to: standard error as it was at start-up, also while a target
// captures descriptor 2.
inline int report_fd() {
  static const int fd = [] {
    const int saved = fcntl(2, F_DUPFD_CLOEXEC, 10);
    __sanitizer_set_report_fd(reinterpret_cast<void *>(static_cast<std::intptr_t>(saved)));
    return saved;
  }();
  return fd;
}

// A broken property ends the run like a crash, so libFuzzer keeps the input.
inline void check(bool holds, std::string_view property) {
  if (holds) return;
  const std::string line = "property broken: " + std::string(property) + "\n";
  [[maybe_unused]] ssize_t ignored = write(report_fd(), line.data(), line.size());
  std::abort();
}

inline std::string_view text_of(const std::uint8_t *data, std::size_t size) {
  return {reinterpret_cast<const char *>(data), size};
}

// A line as the shell's readers hand it on: never with a 0 byte.
inline std::string line_of(const std::uint8_t *data, std::size_t size) {
  std::string line(text_of(data, size));
  std::erase(line, '\0');
  return line;
}

// Everything written to descriptor 2 while the object lives; reports still reach the real
// standard error through report_fd.
class t_stderr_capture {
 public:
  t_stderr_capture() : capture_(standard_error()) {}
  // What was written so far; descriptor 2 is itself again from here on.
  std::string take() { return capture_.take(); }

 private:
  // Descriptor 2, once report_fd has kept the real one aside.
  static int standard_error() {
    report_fd();
    return 2;
  }

  vorn_test::t_capture capture_;
};

// A fresh directory, emptied between inputs. It is the working directory only while a call
// made through it runs, so that the paths libFuzzer was given keep their meaning.
class t_sandbox {
 public:
  const std::filesystem::path &path() const { return dir_.path(); }
  void run_inside(const std::function<void()> &call) const {
    const std::filesystem::path outside = std::filesystem::current_path();
    std::filesystem::current_path(path());
    call();
    std::filesystem::current_path(outside);
  }
  void empty() const {
    for (const auto &entry : std::filesystem::directory_iterator(path()))
      std::filesystem::remove_all(entry.path());
  }

 private:
  vorn_test::t_temp_dir dir_{"vorn-fuzz"};
};

}  // namespace fuzz
