// The line reader under a failing allocation: each allocation of reading an input is failed in
// turn, and the lines are read again after the failure. No byte may be lost or doubled.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fail_alloc.h"
#include "libkwx/gnl/get_next_line.h"

namespace {

const std::string kInput =
    "first\nsecond\n" + std::string(300, 'l') + "\n\nlast line without a newline";

struct t_reading {
  char text[1024];  // nothing here allocates while the shim counts
  std::size_t size = 0;
  int failures = 0;
};

// Every line of fd until the end of input; a null result with ENOMEM is tried again.
void read_all(int fd, t_reading &reading) {
  while (true) {
    errno = 0;
    char *line = get_next_line(fd);
    if (line == nullptr && errno == ENOMEM) {
      ++reading.failures;
      continue;
    }
    if (line == nullptr) return;
    const std::size_t length = std::strlen(line);
    if (reading.size + length <= sizeof reading.text) {
      std::memcpy(reading.text + reading.size, line, length);
      reading.size += length;
    }
    std::free(line);
  }
}

// A pipe holding the input, with its write end closed.
int input_pipe() {
  int ends[2];
  if (pipe(ends) != 0) return -1;
  const ssize_t written = write(ends[1], kInput.data(), kInput.size());
  close(ends[1]);
  if (written != static_cast<ssize_t>(kInput.size())) {
    close(ends[0]);
    return -1;
  }
  return ends[0];
}

TEST(LineReaderAllocation, EachFailedAllocationIsReportedAndLosesNothing) {
  int swept = 0;
  for (unsigned long n = 1;; ++n) {
    const int fd = input_pipe();
    ASSERT_NE(fd, -1);
    t_reading reading;
    fail_alloc_from_here(n);
    read_all(fd, reading);
    fail_alloc_from_here(0);
    close(fd);
    ASSERT_LE(reading.failures, 1) << "allocation " << n;
    if (reading.failures == 0) break;
    ++swept;
    EXPECT_EQ(std::string(reading.text, reading.size), kInput) << "allocation " << n;
  }
  // The long line alone needs several growths of the held bytes.
  EXPECT_GE(swept, 6);
}

}  // namespace
