// Standard input as a user would have typed it, for the unit tests that read documents.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "input/source.h"
#include "test_files.h"

// Standard input holds what a user would type, for the fixture's life.
class t_typed_input {
 public:
  explicit t_typed_input(const std::string &typed) : saved_(dup(0)) {
    EXPECT_EQ(write(file_.fd(), typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    lseek(file_.fd(), 0, SEEK_SET);
    dup2(file_.fd(), 0);
  }
  t_typed_input(const t_typed_input &) = delete;
  t_typed_input &operator=(const t_typed_input &) = delete;
  ~t_typed_input() {
    // What the reader of standard input holds belongs to this input.
    kw_input().give_back();
    dup2(saved_, 0);
    close(saved_);
  }

 private:
  t_memory_file file_;
  int saved_;
};
