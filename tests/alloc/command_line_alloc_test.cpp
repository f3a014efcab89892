// The shell's reading of a command line with each of its allocations failing in turn. The line
// is dropped with one message, yet held whole, so that its here-documents can still be thrown
// away; the line after it is read as it stands.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "../support/files.h"
#include "fail_alloc.h"
#include "input/source.h"

namespace {

const std::string kLongLine = "cat << EOF " + std::string(20000, 'l');

enum t_outcome { kDroppedAndHeld, kNothingFailed, kFirstLineLost, kSecondLineWrong };

// In a child: reads the two lines of input with allocation n of the first one failing.
int read_two_lines(unsigned long n, int input, int err) {
  dup2(input, 0);
  dup2(err, 2);
  dup2(open("/dev/null", O_WRONLY), 1);
  const t_reading_fd standard_input(0);
  const t_line_request request{&standard_input, nullptr};
  t_input_reader &reader = kw_standard_input();
  t_command_line first;
  t_command_line second;
  fail_alloc_from_here(n);
  const t_read first_got = kw_read_command_line(reader, request, first);
  fail_alloc_from_here(0);
  const t_read second_got = kw_read_command_line(reader, request, second);
  if (first_got != t_read::line || first.text != kLongLine) return kFirstLineLost;
  if (second_got != t_read::line || second.text != "echo next" || second.dropped)
    return kSecondLineWrong;
  return first.dropped ? kDroppedAndHeld : kNothingFailed;
}

TEST(CommandLineAllocation, ALineWhoseReadingFailsIsDroppedButHeldWhole) {
  int swept = 0;
  for (unsigned long n = 1;; ++n) {
    const vorn_test::t_memory_file input(kLongLine + "\necho next\n");
    const vorn_test::t_memory_file err;
    ASSERT_NE(input.fd(), -1);
    ASSERT_NE(err.fd(), -1);
    const pid_t child = fork();
    if (child == 0) _exit(read_two_lines(n, input.fd(), err.fd()));
    int status = 0;
    waitpid(child, &status, 0);
    const std::string messages = err.text();
    ASSERT_TRUE(WIFEXITED(status)) << "allocation " << n;
    if (WEXITSTATUS(status) == kNothingFailed) {
      EXPECT_EQ(messages, "");
      break;
    }
    ASSERT_EQ(WEXITSTATUS(status), kDroppedAndHeld) << "allocation " << n;
    EXPECT_EQ(messages, "vorn: malloc failed\n") << "allocation " << n;
    ++swept;
  }
  // The long line comes in several blocks, each a growth of the held bytes.
  EXPECT_GE(swept, 3);
}

}  // namespace
