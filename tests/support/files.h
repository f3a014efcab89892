// Files, directories and descriptors the tests fill and read back: the unit and end-to-end
// tests, the fuzz targets and the fuzzers share them.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace vorn_test {

// Makes the file, and the directories on its path, holding exactly bytes.
inline void write_file(const std::filesystem::path &path, std::string_view bytes) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Everything fd gives up to its end.
inline std::string read_all(int fd) {
  std::string bytes;
  char buffer[65536];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0)
    bytes.append(buffer, static_cast<std::size_t>(got));
  return bytes;
}

// A file in memory: what was written to fd() comes back from text(), whatever fd()'s offset.
class t_memory_file {
 public:
  t_memory_file() : fd_(memfd_create("capture", MFD_CLOEXEC)) {}
  // Holding bytes, to be read from its start.
  explicit t_memory_file(std::string_view bytes) : t_memory_file() {
    if (write(fd_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        lseek(fd_, 0, SEEK_SET) != 0)
      throw std::system_error(errno, std::generic_category(), "filling a memory file");
  }
  t_memory_file(const t_memory_file &) = delete;
  t_memory_file &operator=(const t_memory_file &) = delete;
  ~t_memory_file() { close(fd_); }

  int fd() const { return fd_; }
  std::string text() const {
    std::string bytes;
    char buffer[65536];
    ssize_t got;
    while ((got = pread(fd_, buffer, sizeof buffer, static_cast<off_t>(bytes.size()))) > 0)
      bytes.append(buffer, static_cast<std::size_t>(got));
    return bytes;
  }

 private:
  int fd_;
};

// Everything written to descriptor target from the object's start until take(); target is
// itself again from then on, or once the object goes away. What stdio still buffered goes out
// before, to where it was meant for.
class t_capture {
 public:
  explicit t_capture(int target) : target_(target), saved_(set_aside(target)) {
    dup2(file_.fd(), target_);
  }
  t_capture(const t_capture &) = delete;
  t_capture &operator=(const t_capture &) = delete;
  ~t_capture() { give_back(); }

  std::string take() {
    give_back();
    return file_.text();
  }

 private:
  static int set_aside(int target) {
    std::fflush(nullptr);
    return fcntl(target, F_DUPFD_CLOEXEC, 10);
  }
  void give_back() {
    if (saved_ == -1) return;
    std::fflush(nullptr);
    dup2(saved_, target_);
    close(saved_);
    saved_ = -1;
  }

  int target_;
  t_memory_file file_;
  int saved_;
};

// The bytes fd received while call ran; fd is itself again afterwards.
inline std::string capture(int fd, const std::function<void()> &call) {
  t_capture captured(fd);
  call();
  return captured.take();
}

// A fresh, empty temporary directory named after prefix, removed with all it holds when it
// goes away.
class t_temp_dir {
 public:
  explicit t_temp_dir(std::string_view prefix = "vorn-test") {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr)
      throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    path_ = std::filesystem::canonical(pattern);
  }
  t_temp_dir(const t_temp_dir &) = delete;
  t_temp_dir &operator=(const t_temp_dir &) = delete;
  ~t_temp_dir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  const std::filesystem::path &path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace vorn_test
