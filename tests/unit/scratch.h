// Fixtures for tests that touch the file system or the standard descriptors.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// A fresh directory, removed with everything in it at the end of the test.
class t_scratch_dir {
 public:
  t_scratch_dir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vorn-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  t_scratch_dir(const t_scratch_dir &) = delete;
  t_scratch_dir &operator=(const t_scratch_dir &) = delete;
  ~t_scratch_dir() { std::filesystem::remove_all(path_); }

  std::string operator/(const std::string &name) const { return (path_ / name).string(); }
  const std::filesystem::path &path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::string &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Everything left to read on fd, from where it stands.
inline std::string read_fd(int fd) {
  std::string bytes;
  char chunk[4096];
  ssize_t got;
  while ((got = read(fd, chunk, sizeof chunk)) > 0) bytes.append(chunk, static_cast<size_t>(got));
  return bytes;
}

// Puts a file in the place of one of the standard descriptors for the fixture's life; text()
// gives what was written to it so far.
class t_redirected_fd {
 public:
  t_redirected_fd(int target, const std::string &file, const std::string &content = "")
      : target_(target), file_(file), saved_(dup(target)) {
    write_file(file, content);
    const int fd = open(file.c_str(), O_RDWR);
    dup2(fd, target);
    close(fd);
  }
  t_redirected_fd(const t_redirected_fd &) = delete;
  t_redirected_fd &operator=(const t_redirected_fd &) = delete;
  ~t_redirected_fd() {
    dup2(saved_, target_);
    close(saved_);
  }
  std::string text() const { return read_file(file_); }

 private:
  int target_;
  std::string file_;
  int saved_;
};
