/*
 * Exercises the pair of descriptors a command may hold for one side, a redirection and a pipe, and
 * the command record that carries one pair for input and one for output. Each test opens real
 * descriptors on /dev/null, hands their numbers to a pair and keeps the numbers aside. After the
 * pair chooses, closes, moves or is destroyed, the kernel is asked which numbers are still open.
 * Ownership is thus judged by the descriptors themselves and not only by what the pair reports.
 */
#include "cmd/cmd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// F_GETFD changes nothing and fails for a number that is not open. It fails for -1 too, so the
// tests can use -1 for "no descriptor" and expect false without a special case.
bool is_open(int fd) {
  return fcntl(fd, F_GETFD) != -1;
}

int open_descriptor() {
  int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  // Anything up to 2 could be mistaken for the shell's own 0 or 1, which the tests pass to chosen
  // as the fallback; a failed open, -1, is caught here as well.
  EXPECT_GT(fd, 2);
  return fd;
}

struct t_choice_case {
  const char *name;
  bool redirected;
  bool piped;
  // The number given to chosen as the fallback: 0 for an input side, 1 for an output side.
  int own;
  // What the command uses: 'r' its redirection, 'p' its pipe, 'o' the shell's own.
  char expected;
};

void PrintTo(const t_choice_case &c, std::ostream *out) {
  *out << c.name;
}

class FdPairChoice : public testing::TestWithParam<t_choice_case> {};

TEST_P(FdPairChoice, PrefersTheRedirectionThenThePipeThenTheShellsOwn) {
  const t_choice_case &c = GetParam();
  t_fd_pair pair;
  const int redirected = c.redirected ? open_descriptor() : -1;
  const int piped = c.piped ? open_descriptor() : -1;
  pair.redirected.reset(redirected);
  pair.piped.reset(piped);
  // With both present, 'r' expects the redirection's number; with neither, 'o' expects own itself,
  // so the fallback comes back unchanged.
  const int expected = c.expected == 'r' ? redirected : c.expected == 'p' ? piped : c.own;
  EXPECT_EQ(pair.chosen(c.own), expected);
  // Choosing takes nothing away.
  EXPECT_EQ(is_open(redirected), c.redirected);
  EXPECT_EQ(is_open(piped), c.piped);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FdPairChoice,
    testing::Values(t_choice_case{"NeitherInput", false, false, 0, 'o'},
                    t_choice_case{"NeitherOutput", false, false, 1, 'o'},
                    t_choice_case{"OnlyThePipe", false, true, 0, 'p'},
                    t_choice_case{"OnlyTheRedirection", true, false, 1, 'r'},
                    t_choice_case{"TheRedirectionWinsOverThePipe", true, true, 0, 'r'}),
    [](const testing::TestParamInfo<t_choice_case> &info) { return info.param.name; });

class FdPairCloser : public testing::TestWithParam<std::pair<bool, bool>> {};

TEST_P(FdPairCloser, ClosesBothAndEmptiesThem) {
  const auto [redirected, piped] = GetParam();
  t_fd_pair pair;
  // The numbers are kept outside the pair because the pair forgets them on closing, and the last
  // loop still has to ask about them.
  const int fds[] = {redirected ? open_descriptor() : -1, piped ? open_descriptor() : -1};
  pair.redirected.reset(fds[0]);
  pair.piped.reset(fds[1]);

  pair.kw_closer();

  EXPECT_FALSE(pair.redirected);
  EXPECT_FALSE(pair.piped);
  // An emptied pair must fall back to the number passed in, not return the one it has just closed.
  EXPECT_EQ(pair.chosen(1), 1);
  for (int fd : fds) EXPECT_FALSE(is_open(fd)) << "descriptor " << fd;
}

INSTANTIATE_TEST_SUITE_P(Cases, FdPairCloser,
                         testing::Values(std::pair(true, true), std::pair(true, false),
                                         std::pair(false, true), std::pair(false, false)));

// Descriptor numbers are reused at once, so a second close would hit an unrelated descriptor.
TEST(FdPair, SecondCloserLeavesAReusedNumberAlone) {
  t_fd_pair pair;
  const int first = open_descriptor();
  pair.piped.reset(first);
  pair.kw_closer();
  // open returns the lowest free number, so the one just closed comes straight back. The assertion
  // after it makes sure of that; with another number the second close would prove nothing.
  const int reused = open_descriptor();
  ASSERT_EQ(reused, first);

  pair.kw_closer();

  EXPECT_TRUE(is_open(reused));
  close(reused);
}

TEST(FdPair, DestructionClosesWhatThePairHolds) {
  const int redirected = open_descriptor();
  const int piped = open_descriptor();
  {
    t_fd_pair pair;
    pair.redirected.reset(redirected);
    pair.piped.reset(piped);
  }
  EXPECT_FALSE(is_open(redirected));
  EXPECT_FALSE(is_open(piped));
}

TEST(FdPair, MovedPairHandsOwnershipOn) {
  const int fd = open_descriptor();
  // The optional lets the source be destroyed before the checks. As a plain local it would live to
  // the end of the test, and a source that still closed the descriptor would go unnoticed.
  std::optional<t_fd_pair> source(std::in_place);
  source->redirected.reset(fd);
  t_fd_pair target(std::move(*source));
  source.reset();
  EXPECT_TRUE(is_open(fd));
  EXPECT_EQ(target.chosen(0), fd);
  target.kw_closer();
  EXPECT_FALSE(is_open(fd));
}

// A later redirection of the same side replaces the earlier, which is closed once the later one
// is held; the pipe beside it stays.
TEST(FdPair, ALaterRedirectionReplacesAnEarlierOne) {
  const int earlier = open_descriptor();
  const int piped = open_descriptor();
  t_fd_pair pair;
  pair.redirected.reset(earlier);
  pair.piped.reset(piped);
  // Opened while the earlier one is still held, so the two numbers differ. Opened after its close,
  // it could get the same number, and the check that the earlier one is closed would fail.
  const int later = open_descriptor();
  pair.redirected = t_unique_fd(later);
  EXPECT_FALSE(is_open(earlier));
  EXPECT_EQ(pair.chosen(0), later);
  EXPECT_EQ(pair.piped.get(), piped);
}

// The command list grows while a line is prepared: records moved by the vector keep their
// descriptors, and clearing the list closes every one of them.
TEST(FdPair, CommandListKeepsDescriptorsUntilCleared) {
  std::vector<t_cmd> cmds;
  std::vector<int> fds;
  for (int i = 0; i < 20; ++i) {
    t_cmd &cmd = cmds.emplace_back();
    // emplace_back returns the stored number, so one expression both records it and hands it over.
    // The reference cmd is used only within its own round, as the next growth of the vector may
    // move the record.
    cmd.fd_in.redirected.reset(fds.emplace_back(open_descriptor()));
    cmd.fd_in.piped.reset(fds.emplace_back(open_descriptor()));
    cmd.fd_out.redirected.reset(fds.emplace_back(open_descriptor()));
    cmd.fd_out.piped.reset(fds.emplace_back(open_descriptor()));
  }
  // Growth destroys the records moved from; a number found closed here would mean that such a
  // record still owned it.
  for (int fd : fds) EXPECT_TRUE(is_open(fd)) << "descriptor " << fd;

  cmds.clear();

  for (int fd : fds) EXPECT_FALSE(is_open(fd)) << "descriptor " << fd;
}

TEST(FdPair, ClosingACommandClosesBothSides) {
  t_cmd cmd;
  const int fds[] = {open_descriptor(), open_descriptor(), open_descriptor(), open_descriptor()};
  cmd.fd_in.redirected.reset(fds[0]);
  cmd.fd_in.piped.reset(fds[1]);
  cmd.fd_out.redirected.reset(fds[2]);
  cmd.fd_out.piped.reset(fds[3]);

  kw_close_descriptors(cmd);

  for (int fd : fds) EXPECT_FALSE(is_open(fd)) << "descriptor " << fd;
  EXPECT_EQ(cmd.fd_in.chosen(0), 0);
  EXPECT_EQ(cmd.fd_out.chosen(1), 1);
}

}  // namespace
