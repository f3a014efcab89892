// What a reading of lines looks at before each wait and read: its descriptor, which Ctrl-C can
// take away, and off a terminal the watch through which a key drops the line.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "utils/drop_watch.h"
#include "utils/reading_fd.h"

namespace {

struct t_watch_case {
  const char *name;
  // w: a line is watched; s: the watch stops; i and q: Ctrl-C and Ctrl-\ come.
  std::string events;
  // What each key's drop answered, in order.
  std::vector<bool> answers;
  bool reading;
  bool dropped;
  int key;
};

void PrintTo(const t_watch_case &c, std::ostream *out) {
  *out << c.name;
}

class DropWatch : public testing::TestWithParam<t_watch_case> {};

TEST_P(DropWatch, AnswersEachKeyAndEndsInItsState) {
  const t_watch_case &c = GetParam();
  t_drop_watch watch;
  std::vector<bool> answers;
  for (const char event : c.events) {
    if (event == 'w') watch.watch();
    if (event == 's') watch.stop();
    if (event == 'i') answers.push_back(watch.drop(SIGINT));
    if (event == 'q') answers.push_back(watch.drop(SIGQUIT));
  }
  EXPECT_EQ(answers, c.answers);
  EXPECT_EQ(watch.reading(), c.reading);
  EXPECT_EQ(watch.dropped(), c.dropped);
  EXPECT_EQ(watch.key(), c.key);
}

INSTANTIATE_TEST_SUITE_P(
    Events, DropWatch,
    testing::Values(t_watch_case{"NothingReadIsNotDropped", "iq", {false, false}, false, false, 0},
                    t_watch_case{"AWatchedLineIsRead", "w", {}, true, false, 0},
                    t_watch_case{"AKeyDropsAWatchedLine", "wi", {true}, false, true, SIGINT},
                    t_watch_case{"TheFirstKeyIsKept", "wqi", {true, true}, false, true, SIGQUIT},
                    t_watch_case{"ANewLineForgetsTheKey", "wiw", {true}, true, false, 0},
                    t_watch_case{
                        "AStoppedWatchDropsNothing", "wisq", {true, false}, false, false, 0}),
    [](const testing::TestParamInfo<t_watch_case> &info) { return std::string(info.param.name); });

TEST(ReadingFd, ADescriptorIsReadUntilTakenAway) {
  t_reading_fd fd(5);
  EXPECT_TRUE(fd.has_fd());
  EXPECT_FALSE(fd.is_taken_away());
  EXPECT_EQ(fd.get(), 5);
  fd.take_away();
  EXPECT_FALSE(fd.has_fd());
  EXPECT_TRUE(fd.is_taken_away());
  EXPECT_EQ(fd.get(), -1);
}

// A text held in memory has no descriptor, and still is not taken away: its reading goes on.
TEST(ReadingFd, NoneIsNeitherADescriptorNorTakenAway) {
  const t_reading_fd none = t_reading_fd::none();
  EXPECT_FALSE(none.has_fd());
  EXPECT_FALSE(none.is_taken_away());
  EXPECT_EQ(none.get(), -1);
}

}  // namespace
