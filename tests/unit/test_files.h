// Files the unit tests write into and read back: in-memory files, captured descriptors and a
// temporary directory that is also the working directory while it lives.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

// What was written to fd() comes back from text().
class t_memory_file {
 public:
  t_memory_file() : fd_(memfd_create("capture", MFD_CLOEXEC)) {}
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

// The bytes fd received while call ran; fd is itself again afterwards.
inline std::string capture(int fd, const std::function<void()> &call) {
  t_memory_file file;
  int saved = fcntl(fd, F_DUPFD_CLOEXEC, 10);
  dup2(file.fd(), fd);
  call();
  dup2(saved, fd);
  close(saved);
  return file.text();
}

// A fresh directory, entered on creation; the former working directory comes back and the
// directory goes away with the object.
class t_temp_dir {
 public:
  t_temp_dir() : previous_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    std::string pattern = (std::filesystem::temp_directory_path() / "vorn-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0)
      ADD_FAILURE() << "no temporary directory at " << pattern;
    path_ = std::filesystem::canonical(pattern);
  }
  t_temp_dir(const t_temp_dir &) = delete;
  t_temp_dir &operator=(const t_temp_dir &) = delete;
  ~t_temp_dir() {
    if (fchdir(previous_) != 0) ADD_FAILURE() << "the working directory did not come back";
    close(previous_);
    std::filesystem::remove_all(path_);
  }

  const std::filesystem::path &path() const { return path_; }

 private:
  int previous_;
  std::filesystem::path path_;
};
