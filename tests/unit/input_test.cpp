#include "utils/input.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

enum class t_source { file, pipe };

// Standard input as the shell may get it: a regular file (seekable) or a pipe fed by a writer.
class t_input_source {
 public:
  t_input_source(t_source source, const std::string &content) {
    if (source == t_source::file) {
      std::string path = (std::filesystem::temp_directory_path() / "vorn-input-XXXXXX").string();
      fd_ = mkstemp(path.data());
      unlink(path.c_str());
      write_all(fd_, content);
      lseek(fd_, 0, SEEK_SET);
      return;
    }
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    fd_ = ends[0];
    writer_ = std::thread([write_end = ends[1], content] {
      write_all(write_end, content);
      close(write_end);
    });
  }
  t_input_source(const t_input_source &) = delete;
  t_input_source &operator=(const t_input_source &) = delete;
  ~t_input_source() {
    if (writer_.joinable()) writer_.join();
    close(fd_);
  }

  int fd() const { return fd_; }

 private:
  static void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t written = write(fd, bytes.data(), bytes.size());
      if (written <= 0) return;
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
  }

  int fd_ = -1;
  std::thread writer_;
};

// The bytes up to and including the next line end, as a line editor takes them.
std::string line_through_reader(t_line_input &reader) {
  std::string line;
  unsigned char byte;
  while (reader.next(byte) == 1) {
    line += static_cast<char>(byte);
    if (byte == '\n' || byte == '\r') break;
  }
  return line;
}

// What a here-document or a started program would read next from the same descriptor.
std::string bytes_read_directly(int fd, std::size_t count) {
  std::string bytes(count, '\0');
  std::size_t have = 0;
  while (have < count) {
    ssize_t got = read(fd, bytes.data() + have, count - have);
    if (got <= 0) break;
    have += static_cast<std::size_t>(got);
  }
  bytes.resize(have);
  return bytes;
}

std::vector<std::string> lines_of(const std::string &content) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find_first_of("\n\r", start);
    end = end == std::string::npos ? content.size() : end + 1;
    lines.push_back(content.substr(start, end - start));
    start = end;
  }
  return lines;
}

struct t_content {
  const char *name;
  std::string bytes;
};

void PrintTo(t_source source, std::ostream *out) {
  *out << (source == t_source::file ? "file" : "pipe");
}

void PrintTo(const t_content &content, std::ostream *out) {
  *out << content.name;
}

std::string repeated(const std::string &piece, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += piece;
  return all;
}

const t_content kContents[] = {
    {"ShortLines", "one\ntwo\nthree\nfour\n"},
    {"EmptyLines", "\n\n\n\n"},
    {"CarriageReturnsEndLines", "one\rtwo\r\nthree\n"},
    {"LastLineWithoutEnd", "one\ntwo"},
    {"Empty", ""},
    {"LinesLongerThanEveryBlock", std::string(200000, 'a') + "\n" + std::string(70000, 'b') + "\n" +
                                      std::string(3, 'c') + "\n" + std::string(100000, 'd')},
    {"ManyLinesPerBlock", repeated("echo line\n", 2000)},
};

class LineInput : public testing::TestWithParam<std::tuple<t_source, t_content>> {};

// Lines taken through the reader alternate with lines read straight from the descriptor: each
// side must find exactly its own bytes, so the reader never keeps what follows a line end.
TEST_P(LineInput, LeavesTheDescriptorJustAfterEachLine) {
  const auto &[source_kind, content] = GetParam();
  t_input_source source(source_kind, content.bytes);
  t_line_input reader(source.fd());
  std::vector<std::string> lines = lines_of(content.bytes);

  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string got = i % 2 == 0 ? line_through_reader(reader)
                                 : bytes_read_directly(source.fd(), lines[i].size());
    ASSERT_EQ(got, lines[i]) << "line " << i;
  }
  unsigned char byte;
  EXPECT_EQ(reader.next(byte), 0);
  EXPECT_EQ(reader.next(byte), 0) << "end of input stays the end";
}

TEST_P(LineInput, HandsOutEveryByteInOrder) {
  const auto &[source_kind, content] = GetParam();
  t_input_source source(source_kind, content.bytes);
  t_line_input reader(source.fd());

  std::string all;
  unsigned char byte;
  while (reader.next(byte) == 1) all += static_cast<char>(byte);

  EXPECT_EQ(all, content.bytes);
}

std::string case_name(const testing::TestParamInfo<LineInput::ParamType> &info) {
  const auto &[source_kind, content] = info.param;
  return std::string(source_kind == t_source::file ? "File" : "Pipe") + content.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, LineInput,
                         testing::Combine(testing::Values(t_source::file, t_source::pipe),
                                          testing::ValuesIn(kContents)),
                         case_name);

TEST(LineInputErrors, FailedReadIsReported) {
  int fd = open("/", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  t_line_input reader(fd);
  unsigned char byte;
  EXPECT_EQ(reader.next(byte), -1);
  EXPECT_EQ(errno, EISDIR);
  close(fd);
}

TEST(LineInputAvailable, PipeAnswersWhetherAByteIsWaiting) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  t_line_input reader(ends[0]);
  EXPECT_FALSE(reader.available(0));
  ASSERT_EQ(write(ends[1], "x", 1), 1);
  EXPECT_TRUE(reader.available(0));
  unsigned char byte;
  ASSERT_EQ(reader.next(byte), 1);
  EXPECT_FALSE(reader.available(0));
  close(ends[1]);
  EXPECT_TRUE(reader.available(0)) << "the end of input is there to be read";
  close(ends[0]);
}

}  // namespace
