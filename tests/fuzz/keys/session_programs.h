// The programs of one shell session, known by a mark in the environment that the shell hands on
// to every program it starts.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace vorn_fuzz {

class t_session_programs {
 public:
  // mark: an environment entry "NAME=value" of this session alone.
  explicit t_session_programs(std::string mark) : mark_(std::move(mark)) {}
  t_session_programs(const t_session_programs &) = delete;
  t_session_programs &operator=(const t_session_programs &) = delete;
  // What still runs is killed: a run that ends on a finding leaves nothing behind.
  ~t_session_programs();

  const std::string &mark() const { return mark_; }
  // Once the session ended: waits up to bound for each of its programs to end, and describes
  // those that did not (none: nothing survived).
  std::vector<std::string> survivors(std::chrono::milliseconds bound) const;

 private:
  // The processes that run with the mark now (an ended one has no environment left to show).
  std::vector<pid_t> running() const;

  std::string mark_;
};

}  // namespace vorn_fuzz
