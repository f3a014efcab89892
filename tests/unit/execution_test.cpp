#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "../support/files.h"
#include "cmd/cmd.h"
#include "execution/link.h"
#include "output/output.h"
#include "test_files.h"

namespace {

using vorn_test::read_all;

// A built-in's gathered output, handed on to the command after it. None of it may wait for the
// reader, which only starts afterwards: a hand-on that did would hang the test.
class HandOn : public testing::TestWithParam<std::size_t> {};

TEST_P(HandOn, GivesTheNextCommandTheWholeOutputFromItsStart) {
  t_cmd cmd;
  t_cmd next;
  ASSERT_EQ(kw_link(cmd, next), 0);
  std::string bytes;
  for (std::size_t i = 0; i < GetParam(); ++i) bytes.push_back(static_cast<char>('a' + i % 26));
  t_failure failure;
  ASSERT_TRUE(kw_hand_on({bytes.substr(0, bytes.size() / 3), bytes.substr(bytes.size() / 3)}, cmd,
                         next, failure))
      << failure.call;
  cmd.fd_out.kw_closer();
  EXPECT_FALSE(next.fd_in.redirected);
  EXPECT_EQ(fcntl(next.fd_in.chosen(0), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  EXPECT_EQ(read_all(next.fd_in.chosen(0)), bytes);
}

// Nothing, a few bytes, what any pipe takes, what a pipe takes at first and far more.
INSTANTIATE_TEST_SUITE_P(Sizes, HandOn,
                         testing::Values(0, 6, 4096, 4097, 65536, 65537, 1 << 20, (1 << 20) + 1,
                                         std::size_t{5} << 20));

// A redirection of the next command's input wins: the pipe is never read, nothing goes in.
TEST(HandOnUnread, LeavesTheRedirectedInputAlone) {
  t_cmd cmd;
  t_cmd next;
  t_memory_file file;
  ASSERT_EQ(write(file.fd(), "file\n", 5), 5);
  lseek(file.fd(), 0, SEEK_SET);
  next.fd_in.redirected.reset(fcntl(file.fd(), F_DUPFD_CLOEXEC, 0));
  ASSERT_EQ(kw_link(cmd, next), 0);
  t_failure failure;
  EXPECT_TRUE(kw_hand_on({std::string(1 << 20, 'x')}, cmd, next, failure));
  cmd.fd_out.kw_closer();
  EXPECT_EQ(read_all(next.fd_in.piped.get()), "");
  EXPECT_EQ(read_all(next.fd_in.chosen(0)), "file\n");
}

// In pieces of at least the size it would write at once, in order.
TEST(GatheringOutput, KeepsEverythingUntilTaken) {
  t_output out;
  const std::string large(200000, 'l');
  out << "a" << 'b' << large << 'c';
  out.flush();
  EXPECT_EQ(out.take(), (std::vector<std::string>{"ab" + large, "c"}));
  EXPECT_EQ(out.take(), std::vector<std::string>{});
  EXPECT_FALSE(out.interrupted());
}

}  // namespace
