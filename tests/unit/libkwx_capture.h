// Captures what the library writes to a descriptor, for the libkwx tests.
#ifndef TESTS_UNIT_LIBKWX_CAPTURE_H
#define TESTS_UNIT_LIBKWX_CAPTURE_H

#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "../support/files.h"

namespace kwx_test {

using vorn_test::capture;

// Every byte that write_to writes to the descriptor it is given.
inline std::string capture(const std::function<void(int)> &write_to) {
  const vorn_test::t_memory_file file;
  write_to(file.fd());
  return file.text();
}

// The bytes of each write call that write_to makes, one string per call: a packet socket keeps
// the boundary of every write. Only a few hundred writes fit before the writer would block.
inline std::vector<std::string> capture_writes(const std::function<void(int)> &write_to) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends) != 0) throw std::runtime_error("socketpair");
  write_to(ends[1]);
  close(ends[1]);
  std::vector<std::string> writes;
  char buffer[4096];
  for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;)
    writes.emplace_back(buffer, static_cast<size_t>(got));
  close(ends[0]);
  return writes;
}

// Bytes held by the allocator, where the build can tell (under AddressSanitizer).
#if defined(__SANITIZE_ADDRESS__)
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
inline bool heap_accounting_available() {
  return true;
}
inline size_t heap_in_use() {
  return __sanitizer_get_current_allocated_bytes();
}
#else
inline bool heap_accounting_available() {
  return false;
}
inline size_t heap_in_use() {
  return 0;
}
#endif
// Why a test that counts the allocator's bytes is skipped in a plain build.
inline constexpr const char *kNeedsHeapAccounting =
    "needs the sanitizer allocator (make test-sanitize runs it)";

}  // namespace kwx_test

#endif
