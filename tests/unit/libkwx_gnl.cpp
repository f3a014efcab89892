#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "libkwx/gnl/get_next_line.h"

using namespace std::string_literals;

namespace {

// The reader's stash is one per process: every test starts and ends with it empty.
class GetNextLine : public ::testing::Test {
 protected:
  void SetUp() override { drain(); }
  void TearDown() override {
    drain();
    for (int fd : opened) close(fd);
  }

  static void drain() {
    while (char *line = get_next_line(-1)) free(line);
  }

  // The next line, or nullopt for a null result.
  static std::optional<std::string> next(int fd) {
    char *line = get_next_line(fd);
    if (!line) return std::nullopt;
    std::string text(line);
    free(line);
    return text;
  }

  // Every line until the first null result.
  static std::vector<std::string> all_lines(int fd) {
    std::vector<std::string> lines;
    while (std::optional<std::string> line = next(fd)) lines.push_back(*line);
    return lines;
  }

  // A file holding bytes, read from its start.
  int file_of(const std::string &bytes) {
    int fd = memfd_create("input", 0);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    lseek(fd, 0, SEEK_SET);
    opened.push_back(fd);
    return fd;
  }

  // The read end of a pipe holding bytes; its write end stays open unless closed is true. The
  // read end does not block: a read beyond the bytes fails, which the reader takes as the end
  // of input, so a reader that reads too far gives the wrong lines instead of hanging.
  int pipe_of(const std::string &bytes, bool closed) {
    int ends[2];
    EXPECT_EQ(pipe2(ends, O_NONBLOCK), 0);
    EXPECT_EQ(write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    if (closed)
      close(ends[1]);
    else
      opened.push_back(ends[1]);
    opened.push_back(ends[0]);
    return ends[0];
  }

  static int unread(int fd) {
    int pending = -1;
    ioctl(fd, FIONREAD, &pending);
    return pending;
  }

  std::vector<int> opened;
};

TEST_F(GetNextLine, Lines) {
  using Lines = std::vector<std::string>;
  std::string hundred(100, 'x');
  std::string long_line(200000, 'y');
  struct {
    const char *label;
    std::string input;
    Lines lines;
  } cases[] = {
      {"last line without newline", "ab\ncd", {"ab\n", "cd"}},
      {"empty lines", "\n\n", {"\n", "\n"}},
      {"empty input", "", {}},
      {"line over three reads", hundred + "\n", {hundred + "\n"}},
      {"line of exactly one read",
       std::string(41, 'z') + "\nw",
       {std::string(41, 'z') + "\n", "w"}},
      {"0 byte dropped, the rest kept", "a\0b\n"s, {"ab\n"}},
      {"0 bytes across lines", "\0x\n\0\0y\0"s, {"x\n", "y"}},
      {"only 0 bytes", "\0\0\0"s, {}},
      {"long line", long_line + "\nend\n", {long_line + "\n", "end\n"}},
  };
  for (const auto &c : cases) EXPECT_EQ(all_lines(file_of(c.input)), c.lines) << c.label;
}

TEST_F(GetNextLine, ReadsOnlyWhenNoCompleteLineIsHeld) {
  std::string tail(60, 't');
  int fd = pipe_of("a\nb\nc\n" + tail + "\n", false);
  int total = 6 + 61;
  EXPECT_EQ(next(fd), "a\n");
  EXPECT_EQ(unread(fd), total - 42);
  EXPECT_EQ(next(fd), "b\n");
  EXPECT_EQ(next(fd), "c\n");
  EXPECT_EQ(unread(fd), total - 42);
  EXPECT_EQ(next(fd), tail + "\n");
  EXPECT_EQ(unread(fd), 0);
}

TEST_F(GetNextLine, StopsReadingAtTheChunkThatBringsANewline) {
  std::string first(50, 'x');
  std::string second(50, 'y');
  int fd = pipe_of(first + "\n" + second + "\n", false);
  EXPECT_EQ(next(fd), first + "\n");
  EXPECT_EQ(unread(fd), 102 - 84);
  EXPECT_EQ(next(fd), second + "\n");
  EXPECT_EQ(unread(fd), 0);
}

TEST_F(GetNextLine, DescriptorsShareOneStash) {
  int first = pipe_of("one\ntwo\n", false);
  int second = pipe_of("three\n", true);
  EXPECT_EQ(next(first), "one\n");
  EXPECT_EQ(next(second), "two\n");
  EXPECT_EQ(unread(second), 6);
  EXPECT_EQ(next(second), "three\n");
  EXPECT_EQ(next(second), std::nullopt);
}

TEST_F(GetNextLine, ReadErrorEndsTheInputAndGivesWhatIsHeld) {
  int fd = pipe_of("x\npartial", false);
  EXPECT_EQ(next(fd), "x\n");
  EXPECT_EQ(next(-1), "partial");
  EXPECT_EQ(next(-1), std::nullopt);
  EXPECT_EQ(next(-1), std::nullopt);
}

TEST_F(GetNextLine, StartsAfreshAfterTheEnd) {
  int fd = pipe_of("last", true);
  EXPECT_EQ(next(fd), "last");
  EXPECT_EQ(next(fd), std::nullopt);
  EXPECT_EQ(next(pipe_of("again\n", true)), "again\n");
}

}  // namespace
