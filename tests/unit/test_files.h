// Files the unit tests write into and read back, and a temporary directory that is also the
// working directory while it lives.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "../support/files.h"

using vorn_test::capture;
using vorn_test::t_memory_file;
using vorn_test::t_temp_dir;

// A fresh directory, entered on creation; the former working directory comes back and the
// directory goes away with the object.
class t_entered_temp_dir {
 public:
  t_entered_temp_dir() {
    if (chdir(dir_.path().c_str()) != 0) ADD_FAILURE() << "cannot enter " << dir_.path();
  }
  t_entered_temp_dir(const t_entered_temp_dir &) = delete;
  t_entered_temp_dir &operator=(const t_entered_temp_dir &) = delete;
  ~t_entered_temp_dir() {
    if (fchdir(previous_) != 0) ADD_FAILURE() << "the working directory did not come back";
    close(previous_);
  }

  const std::filesystem::path &path() const { return dir_.path(); }

 private:
  int previous_ = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  t_temp_dir dir_;
};
