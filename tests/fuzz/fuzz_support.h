// What the fuzz targets share: the failure of a checked property, captured standard error and
// a private working directory.
#pragma once

#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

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
  t_stderr_capture() : file_(memfd_create("stderr", MFD_CLOEXEC)), saved_(report_fd()) {
    dup2(file_, 2);
  }
  t_stderr_capture(const t_stderr_capture &) = delete;
  t_stderr_capture &operator=(const t_stderr_capture &) = delete;
  ~t_stderr_capture() {
    dup2(saved_, 2);
    close(file_);
  }
  // What was written so far; descriptor 2 is itself again from here on.
  std::string take() {
    dup2(saved_, 2);
    std::string bytes;
    char chunk[4096];
    ssize_t got;
    while ((got = pread(file_, chunk, sizeof chunk, static_cast<off_t>(bytes.size()))) > 0)
      bytes.append(chunk, static_cast<std::size_t>(got));
    return bytes;
  }

 private:
  int file_;
  int saved_;
};

// A fresh directory, emptied between inputs. It is the working directory only while a call
// made through it runs, so that the paths libFuzzer was given keep their meaning.
class t_sandbox {
 public:
  t_sandbox() {
    char pattern[] = "/tmp/vorn-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    path_ = pattern;
  }
  t_sandbox(const t_sandbox &) = delete;
  t_sandbox &operator=(const t_sandbox &) = delete;
  ~t_sandbox() { std::filesystem::remove_all(path_); }

  const std::filesystem::path &path() const { return path_; }
  void run_inside(const std::function<void()> &call) const {
    const std::filesystem::path outside = std::filesystem::current_path();
    std::filesystem::current_path(path_);
    call();
    std::filesystem::current_path(outside);
  }
  void empty() const {
    for (const auto &entry : std::filesystem::directory_iterator(path_))
      std::filesystem::remove_all(entry.path());
  }

 private:
  std::filesystem::path path_;
};

}  // namespace fuzz
