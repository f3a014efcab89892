#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "signals/keys.h"
#include "utils/signal_mask.h"

namespace {

// The keys the record hands to its answer, in the order it hands them.
std::vector<int> answered;

class KeyRecord : public testing::Test {
 protected:
  void SetUp() override {
    answered.clear();
    kw_keys_answered_by([](int num) { answered.push_back(num); });
  }
  void TearDown() override { kw_keys_answered_by(nullptr); }
};

// The record takes keys as a handler would, with no look in between.
TEST_F(KeyRecord, AnswersEachKeyOnceInTheOrderTheyCame) {
  const std::vector<std::vector<int>> cases = {
      {SIGINT},
      {SIGQUIT},
      {SIGINT, SIGQUIT, SIGINT},
      {SIGQUIT, SIGQUIT, SIGINT, SIGINT, SIGQUIT},
  };
  for (const std::vector<int> &keys : cases) {
    answered.clear();
    const unsigned pressed_before = kw_keys_pressed();
    for (const int num : keys) kw_record_key(num);
    EXPECT_TRUE(kw_keys_waiting());
    EXPECT_EQ(kw_keys_pressed() - pressed_before, keys.size()) << "every key is counted";
    EXPECT_TRUE(kw_see_to_keys());
    EXPECT_EQ(answered, keys);
    EXPECT_FALSE(kw_keys_waiting());
    EXPECT_FALSE(kw_see_to_keys()) << "a key answered is not answered again";
    EXPECT_EQ(answered, keys);
  }
}

TEST_F(KeyRecord, NothingRecordedIsNothingToAnswer) {
  EXPECT_FALSE(kw_keys_waiting());
  EXPECT_FALSE(kw_see_to_keys());
  EXPECT_TRUE(answered.empty());
}

// A key that comes while the answer to another one runs is answered in the same look, after it.
TEST_F(KeyRecord, AKeyDuringAnAnswerIsAnsweredAfterIt) {
  kw_keys_answered_by([](int num) {
    answered.push_back(num);
    if (answered.size() == 1) kw_record_key(SIGQUIT);
  });
  kw_record_key(SIGINT);
  EXPECT_TRUE(kw_see_to_keys());
  EXPECT_EQ(answered, (std::vector<int>{SIGINT, SIGQUIT}));
  EXPECT_FALSE(kw_keys_waiting());
}

TEST_F(KeyRecord, AKeyAnsweredAtOnceLeavesTheRecordAlone) {
  kw_record_key(SIGQUIT);
  kw_answer_key(SIGINT);
  EXPECT_EQ(answered, (std::vector<int>{SIGINT}));
  EXPECT_TRUE(kw_see_to_keys());
  EXPECT_EQ(answered, (std::vector<int>{SIGINT, SIGQUIT}));
}

// The way the shell's waits take a key: held while the record is looked at, let through only by
// ppoll. A key that comes between the look and the wait is pending, and ends the wait at once;
// had it been lost, the wait would run out of time instead.
TEST_F(KeyRecord, AKeyHeldBeforeTheWaitEndsIt) {
  struct sigaction record = {}, saved = {};
  record.sa_handler = kw_record_key;
  sigaction(SIGINT, &record, &saved);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  int polled = 0;
  {
    const t_held_signals held({SIGINT});
    EXPECT_FALSE(kw_keys_waiting());
    raise(SIGINT);
    EXPECT_FALSE(kw_keys_waiting()) << "held, the key has not reached the handler";
    pollfd nothing{ends[0], POLLIN, 0};
    const timespec limit{10, 0};
    polled = ppoll(&nothing, 1, &limit, &held.saved());
  }
  sigaction(SIGINT, &saved, nullptr);
  close(ends[0]);
  close(ends[1]);
  EXPECT_EQ(polled, -1) << "the wait ended by the key, not by running out of time";
  EXPECT_TRUE(kw_see_to_keys());
  EXPECT_EQ(answered, (std::vector<int>{SIGINT}));
}

// A write registered as the one Ctrl-C must not leave waiting: the key makes it fail at once on a
// full pipe, where it would wait for a reader; Ctrl-\ and a key after the write was let go leave
// the descriptor as it was.
TEST_F(KeyRecord, CtrlCWakesTheRegisteredWriteAlone) {
  struct t_case {
    int key;
    bool registered;
    bool woken;
  };
  for (const t_case &c :
       {t_case{SIGINT, true, true}, t_case{SIGQUIT, true, false}, t_case{SIGINT, false, false}}) {
    SCOPED_TRACE("key " + std::to_string(c.key) + (c.registered ? " registered" : " let go"));
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    kw_wake_on_ctrlc(ends[1]);
    if (!c.registered) kw_wake_on_ctrlc(-1);
    errno = 0;
    kw_record_key(c.key);
    EXPECT_EQ(errno, 0) << "the handler keeps errno";
    kw_wake_on_ctrlc(-1);
    const bool non_blocking = (fcntl(ends[1], F_GETFL) & O_NONBLOCK) != 0;
    EXPECT_EQ(non_blocking, c.woken);
    if (non_blocking) {
      const std::string block(64 * 1024, 'x');
      ssize_t written = 0;
      while (written >= 0) written = write(ends[1], block.data(), block.size());
      EXPECT_EQ(errno, EAGAIN) << "a full pipe fails the write instead of holding it";
    }
    close(ends[0]);
    close(ends[1]);
    kw_see_to_keys();
  }
}

// An answer runs as a handler did, with its own signal held: the same key pressed again waits for
// the answer to be done, the other key comes in at once and is answered next.
TEST_F(KeyRecord, TheSameKeyWaitsForItsAnswerTheOtherComesIn) {
  struct sigaction record = {}, saved_int = {}, saved_quit = {};
  record.sa_handler = kw_record_key;
  sigaction(SIGINT, &record, &saved_int);
  sigaction(SIGQUIT, &record, &saved_quit);
  static bool same_waited = false;
  static bool other_came = false;
  kw_keys_answered_by([](int num) {
    answered.push_back(num);
    if (answered.size() != 1) return;
    raise(SIGINT);
    same_waited = !kw_keys_waiting();
    raise(SIGQUIT);
    other_came = kw_keys_waiting();
  });
  kw_record_key(SIGINT);
  EXPECT_TRUE(kw_see_to_keys());
  sigaction(SIGINT, &saved_int, nullptr);
  sigaction(SIGQUIT, &saved_quit, nullptr);
  EXPECT_TRUE(same_waited) << "Ctrl-C again is held while Ctrl-C is answered";
  EXPECT_TRUE(other_came) << "Ctrl-\\ is not held while Ctrl-C is answered";
  EXPECT_EQ(answered, (std::vector<int>{SIGINT, SIGQUIT, SIGINT}));
  EXPECT_FALSE(kw_keys_waiting());
}

}  // namespace
