/*
 * Checks which descriptors a pair keeps, closes or passes on, by asking the system afterwards
 * whether each number is still open. The fixture parks copies of 0, 1 and 2 before a test and
 * restores them after it, then closes whatever the test opened through fresh(). Two tables of
 * cases drive adding and closing, with slots named by kind and turned into real descriptors only
 * when the test runs. The single tests cover reused numbers, destruction, moves, set_used and a
 * growing list of commands.
 */
#include "cmd/cmd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

bool is_open(int fd) {
  // F_GETFD only reads the descriptor's flags, so the probe changes nothing; it fails when the
  // number is not open.
  return fcntl(fd, F_GETFD) != -1;
}

int open_descriptor() {
  int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  // The tests expect 0, 1 and 2 to stay open, so a descriptor numbered that low could not show
  // that the pair closes its own. A failed open, -1, is reported here too.
  EXPECT_GT(fd, 2);
  return fd;
}

// What a slot holds in a case: nothing, a standard descriptor, or one the test opens.
enum class t_slot { none, standard_in, standard_out, own };

// A pair may be handed 0, 1 and 2; should it close one by mistake, the test program gets it
// back, so the failure is still reported.
class FdPair : public testing::Test {
 protected:
  void SetUp() override {
    // The copies take the lowest free numbers from 10 up, which leaves the low numbers to the
    // descriptors the tests open.
    for (int fd = 0; fd < 3; ++fd) saved_[fd] = fcntl(fd, F_DUPFD_CLOEXEC, 10);
  }
  void TearDown() override {
    for (int fd = 0; fd < 3; ++fd) {
      // dup2 restores the number whether or not the test closed it. It also leaves close-on-exec
      // off on the restored number, although the parked copy has it set.
      dup2(saved_[fd], fd);
      close(saved_[fd]);
    }
    // The pair may have closed some of these already, and a reused number can be recorded more
    // than once, so each is probed just before it is closed.
    for (int fd : opened_)
      if (is_open(fd)) close(fd);
  }
  int fresh() { return opened_.emplace_back(open_descriptor()); }
  int descriptor_for(t_slot slot) {
    switch (slot) {
      case t_slot::none:
        return -1;
      case t_slot::standard_in:
        return 0;
      case t_slot::standard_out:
        return 1;
      case t_slot::own:
        return fresh();
    }
    // Reached only for a value outside the enumerators; every named slot returns from the switch.
    return -1;
  }

 private:
  int saved_[3] = {-1, -1, -1};
  std::vector<int> opened_;
};

struct t_add_case {
  const char *name;
  std::vector<t_slot> added_before;
  int expected_used;   // index into what was added, the new one last
  int expected_spare;  // -1: empty
  // Positions in the list of added descriptors, not descriptor numbers, since the numbers are
  // known only at run time.
  std::vector<int> expected_closed;
};

void PrintTo(const t_add_case &c, std::ostream *out) {
  *out << c.name;
}

// FdPair is already a testing::Test, so only the parameter interface is mixed in; TestWithParam
// would bring in a second Test base.
class FdPairAdd : public FdPair, public testing::WithParamInterface<t_add_case> {};

TEST_P(FdPairAdd, FillsSlotZeroFirstThenTheSpare) {
  const t_add_case &c = GetParam();
  std::vector<int> added;
  for (t_slot slot : c.added_before) added.push_back(descriptor_for(slot));
  t_fd_pair pair;
  for (int fd : added) pair.kw_add_fd(fd);
  // The addition under test comes last and is always a descriptor of the test's own, whatever was
  // added before it.
  added.push_back(fresh());
  pair.kw_add_fd(added.back());

  EXPECT_EQ(pair.used(), added[c.expected_used]);
  EXPECT_EQ(pair.spare(), c.expected_spare < 0 ? -1 : added[c.expected_spare]);
  for (std::size_t i = 0; i < added.size(); ++i) {
    bool closed = std::find(c.expected_closed.begin(), c.expected_closed.end(),
                            static_cast<int>(i)) != c.expected_closed.end();
    // Every descriptor is probed, so one closed by mistake fails the case just as one left open
    // does.
    EXPECT_EQ(is_open(added[i]), !closed) << "descriptor added as number " << i;
  }
}

// In ReplacedSpareIsClosed the positions are 0, 1 and the new 2: 0 keeps slot zero, 2 becomes the
// spare and 1 is closed. With standard output at position 1 the same replacement happens, but the
// descriptor stays open.
INSTANTIATE_TEST_SUITE_P(
    Cases, FdPairAdd,
    testing::Values(
        t_add_case{"EmptyPair", {}, 0, -1, {}},
        t_add_case{"RedirectionInSlotZeroWins", {t_slot::own}, 0, 1, {}},
        t_add_case{"StandardDescriptorInSlotZeroWins", {t_slot::standard_in}, 0, 1, {}},
        t_add_case{"ReplacedSpareIsClosed", {t_slot::own, t_slot::own}, 0, 2, {1}},
        t_add_case{
            "ReplacedStandardSpareStaysOpen", {t_slot::own, t_slot::standard_out}, 0, 2, {}}),
    [](const testing::TestParamInfo<t_add_case> &info) { return info.param.name; });

struct t_closer_case {
  const char *name;
  t_slot used;
  t_slot spare;
};

void PrintTo(const t_closer_case &c, std::ostream *out) {
  *out << c.name;
}

class FdPairCloser : public FdPair, public testing::WithParamInterface<t_closer_case> {};

TEST_P(FdPairCloser, ClosesOnlyDescriptorsAboveTwoAndEmptiesBoth) {
  int used = descriptor_for(GetParam().used);
  int spare = descriptor_for(GetParam().spare);
  t_fd_pair pair;
  // An empty slot is never added, so the case Empty runs the closer on an untouched pair.
  if (used != -1) pair.kw_add_fd(used);
  if (spare != -1) pair.kw_add_fd(spare);

  pair.kw_closer();

  EXPECT_EQ(pair.used(), -1);
  EXPECT_EQ(pair.spare(), -1);
  for (int fd : {used, spare}) {
    if (fd != -1) {
      EXPECT_EQ(is_open(fd), fd <= 2) << "descriptor " << fd;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FdPairCloser,
    testing::Values(t_closer_case{"StandardAndOwn", t_slot::standard_in, t_slot::own},
                    t_closer_case{"OnlyStandard", t_slot::standard_out, t_slot::none},
                    t_closer_case{"TwoOwn", t_slot::own, t_slot::own},
                    t_closer_case{"OwnAndStandard", t_slot::own, t_slot::standard_out},
                    t_closer_case{"Empty", t_slot::none, t_slot::none}),
    [](const testing::TestParamInfo<t_closer_case> &info) { return info.param.name; });

// Descriptor numbers are reused at once, so a second close would hit an unrelated descriptor.
TEST_F(FdPair, SecondCloserLeavesAReusedNumberAlone) {
  t_fd_pair pair;
  int first = open_descriptor();
  pair.kw_add_fd(first);
  pair.kw_closer();
  int reused = fresh();
  // open returns the lowest free number, so the one just closed comes back. Without that the
  // second closer would have nothing to hit and the test would prove nothing.
  ASSERT_EQ(reused, first);

  pair.kw_closer();

  EXPECT_TRUE(is_open(reused));
}

TEST_F(FdPair, DestructionClosesWhatThePairHolds) {
  int used = open_descriptor();
  int spare = open_descriptor();
  {
    t_fd_pair pair;
    pair.kw_add_fd(used);
    pair.kw_add_fd(spare);
  }
  EXPECT_FALSE(is_open(used));
  EXPECT_FALSE(is_open(spare));
}

TEST_F(FdPair, DestructionAfterCloserLeavesAReusedNumberAlone) {
  int reused = -1;
  {
    t_fd_pair pair;
    int first = open_descriptor();
    pair.kw_add_fd(first);
    pair.kw_closer();
    reused = fresh();
    ASSERT_EQ(reused, first);
  }
  EXPECT_TRUE(is_open(reused));
}

TEST_F(FdPair, MovedPairHandsOwnershipOn) {
  int fd = open_descriptor();
  // The optional lets the source be destroyed at a chosen moment while the target is still alive;
  // its destructor must not close the descriptor it gave away.
  std::optional<t_fd_pair> source(std::in_place);
  source->kw_add_fd(fd);
  t_fd_pair target(std::move(*source));
  source.reset();
  EXPECT_TRUE(is_open(fd));
  EXPECT_EQ(target.used(), fd);
  target.kw_closer();
  EXPECT_FALSE(is_open(fd));
}

TEST_F(FdPair, MoveAssignmentClosesWhatTheTargetHeld) {
  int old_fd = open_descriptor();
  int new_fd = open_descriptor();
  t_fd_pair target;
  target.kw_add_fd(old_fd);
  {
    t_fd_pair source;
    source.kw_add_fd(new_fd);
    // The source is destroyed at the end of this scope, so new_fd has to survive both the
    // assignment and that destruction.
    target = std::move(source);
  }
  EXPECT_FALSE(is_open(old_fd));
  EXPECT_TRUE(is_open(new_fd));
  EXPECT_EQ(target.used(), new_fd);
}

TEST_F(FdPair, SetUsedReplacesAnEarlierRedirection) {
  int earlier = open_descriptor();
  int later = open_descriptor();
  t_fd_pair pair;
  pair.set_used(earlier);
  // Unlike kw_add_fd, which keeps the first descriptor in slot zero, a second set_used takes the
  // slot over, closes the earlier one and leaves the spare empty.
  pair.set_used(later);
  EXPECT_FALSE(is_open(earlier));
  EXPECT_EQ(pair.used(), later);
  EXPECT_EQ(pair.spare(), -1);
}

// The command list grows while a line is parsed: records moved by the vector keep their
// descriptors, and clearing the list closes every one of them.
TEST_F(FdPair, CommandListKeepsDescriptorsUntilCleared) {
  std::vector<t_cmd> cmds;
  std::vector<int> fds;
  // Without a reserve, twenty additions make the vector reallocate and move its records. The
  // reference cmd is used only until the next emplace_back, which may invalidate it.
  for (int i = 0; i < 20; ++i) {
    t_cmd &cmd = cmds.emplace_back();
    cmd.fd_in.kw_add_fd(fds.emplace_back(open_descriptor()));
    cmd.fd_out.kw_add_fd(fds.emplace_back(open_descriptor()));
  }
  for (int fd : fds) EXPECT_TRUE(is_open(fd)) << "descriptor " << fd;

  cmds.clear();

  for (int fd : fds) EXPECT_FALSE(is_open(fd)) << "descriptor " << fd;
}

}  // namespace
