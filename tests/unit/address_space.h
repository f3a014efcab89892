// Allocations made to fail: a child process whose address space is capped.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <fstream>
#include <functional>

// Runs body in a child, so that the address space it caps stays capped there alone; gives the
// child's exit status.
inline int run_in_child(const std::function<void()> &body) {
  pid_t child = fork();
  if (child == 0) {
    body();
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

inline std::size_t address_space_in_use() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// From now on only headroom more bytes can be mapped, so a larger allocation fails.
inline void cap_address_space(std::size_t headroom) {
  rlimit limit{address_space_in_use() + headroom, RLIM_INFINITY};
  setrlimit(RLIMIT_AS, &limit);
}
