#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "address_space.h"
#include "input/source.h"
#include "libkwx_capture.h"
#include "signals/keys.h"
#include "test_files.h"

namespace {

// What keeps the reader from looking into a pipe, as a system may: no descriptor left for the
// copy it takes, or a tee that refuses the pipe (no pipe a test can feed makes it refuse; a pipe
// of kernel notifications would, but it carries no bytes). While one is set, that call fails
// as the system's would; descriptors really used up would leave none to a sanitizer's checks.
enum class t_refusal { none, pipe, tee };
t_refusal refusal = t_refusal::none;

}  // namespace

extern "C" int pipe2(int ends[2], int flags) noexcept {
  if (refusal == t_refusal::pipe) {
    errno = EMFILE;
    return -1;
  }
  return static_cast<int>(syscall(SYS_pipe2, ends, flags));
}

extern "C" ssize_t tee(int in, int out, size_t length, unsigned int flags) {
  if (refusal == t_refusal::tee) {
    errno = EINVAL;
    return -1;
  }
  return syscall(SYS_tee, in, out, length, flags);
}

namespace {

// The last two are pipes that the reader cannot look into: no descriptor is left for the copy
// it takes, or tee refuses the pipe.
enum class t_source {
  file,
  pipe,
  socket,
  seqpacket,
  datagram,
  pipe_without_descriptors,
  pipe_refusing_tee
};

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

std::vector<std::string> pieces_of(const std::string &content, std::size_t size) {
  std::vector<std::string> pieces;
  for (std::size_t at = 0; at < content.size(); at += size)
    pieces.push_back(content.substr(at, size));
  return pieces;
}

bool is_pipe(t_source source) {
  return source == t_source::pipe || source == t_source::pipe_without_descriptors ||
         source == t_source::pipe_refusing_tee;
}

int socket_type(t_source source) {
  if (source == t_source::seqpacket) return SOCK_SEQPACKET;
  return source == t_source::datagram ? SOCK_DGRAM : SOCK_STREAM;
}

// Standard input as the shell may get it: a regular file, or a pipe or a socket fed by a writer
// in pieces (of at most 1000 bytes, so that lines are cut across what each read finds); a packet
// socket gets each piece as one packet, and a datagram socket an empty datagram at the end.
class t_input_source {
 public:
  t_input_source(t_source source, const std::string &content)
      : t_input_source(source, pieces_of(content, 1000)) {}
  t_input_source(t_source source, std::vector<std::string> pieces) {
    if (source == t_source::file) {
      std::string path = (std::filesystem::temp_directory_path() / "vorn-input-XXXXXX").string();
      fd_ = mkstemp(path.data());
      unlink(path.c_str());
      for (const std::string &piece : pieces) write_all(fd_, piece);
      lseek(fd_, 0, SEEK_SET);
      return;
    }
    int ends[2];
    if (is_pipe(source))
      EXPECT_EQ(pipe(ends), 0);
    else
      EXPECT_EQ(socketpair(AF_UNIX, socket_type(source), 0, ends), 0);
    fd_ = ends[0];
    pieces_ = std::move(pieces);
    writer_ = std::thread([write_end = ends[1], &pieces = pieces_, source] {
      for (const std::string &piece : pieces) write_all(write_end, piece);
      // The close of a datagram's sender cannot be seen.
      if (source == t_source::datagram) send(write_end, nullptr, 0, 0);
      close(write_end);
    });
    if (source == t_source::pipe_without_descriptors) refusal = t_refusal::pipe;
    if (source == t_source::pipe_refusing_tee) refusal = t_refusal::tee;
  }
  t_input_source(const t_input_source &) = delete;
  t_input_source &operator=(const t_input_source &) = delete;
  ~t_input_source() {
    refusal = t_refusal::none;
    if (writer_.joinable()) writer_.join();
    close(fd_);
  }

  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  // Kept to the end: freed while the reader reads, they would be memory a test keeps from it.
  std::vector<std::string> pieces_;
  std::thread writer_;
};

// What a started program would read next from the same descriptor.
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

// The lines of content with their ends, as a shell reading command lines cuts them.
std::vector<std::string> lines_of(const std::string &content) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find_first_of("\n\r", start);
    // The pair "\r\n" is one line end.
    if (end != std::string::npos && content.compare(end, 2, "\r\n") == 0) ++end;
    end = end == std::string::npos ? content.size() : end + 1;
    lines.push_back(content.substr(start, end - start));
    start = end;
  }
  return lines;
}

std::string without_end(std::string line) {
  if (line.ends_with("\r\n")) line.pop_back();
  if (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

// A line as the reader hands it out: without its end and its 0 bytes.
std::string handed_out(const std::string &line) {
  std::string text = without_end(line);
  std::erase(text, '\0');
  return text;
}

// Every line the reader hands out, a last one without its end too, once the input has ended.
std::vector<std::string> lines_to_the_end(t_input_reader &reader, const t_line_request &request) {
  std::vector<std::string> lines;
  std::string line;
  t_read result;
  while ((result = reader.read_line(line, request)) == t_read::line) {
    lines.push_back(line);
    line.clear();
  }
  EXPECT_EQ(result, t_read::end);
  if (!line.empty()) lines.push_back(line);
  return lines;
}

struct t_content {
  const char *name;
  std::string bytes;
};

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
    {"PairsAndEmptyLines", "a\r\n\r\nb\n\r\r\nc\r"},
    {"TabsAreDataZeroBytesLeftOut", std::string("a\tb\n\0c\n", 7)},
    {"LastLineWithoutEnd", "one\ntwo"},
    {"Empty", ""},
    {"LinesLongerThanEveryBlock", std::string(200000, 'a') + "\n" + std::string(70000, 'b') + "\n" +
                                      std::string(3, 'c') + "\n" + std::string(100000, 'd')},
    {"ManyLinesPerBlock", repeated("echo line\n", 20000)},
};

class InputReader : public testing::TestWithParam<std::tuple<t_source, t_content>> {
 protected:
  t_line_request request_for(const t_input_source &source) {
    fd_ = t_reading_fd(source.fd());
    return {&fd_, nullptr};
  }
  t_reading_fd fd_ = t_reading_fd::none();
};

// Every source but the packet sockets, whose packets cannot be given back in part.
class InputReaderGivingBack : public InputReader {};

// Lines taken through the reader alternate with lines read straight from the descriptor after
// a give-back: each side finds exactly its own bytes, so the reader never keeps what follows
// the last line it handed out.
TEST_P(InputReaderGivingBack, GivesBackEverythingAfterTheLastLineHandedOut) {
  const auto &[source_kind, content] = GetParam();
  t_input_source source(source_kind, content.bytes);
  t_input_reader reader(source.fd());
  const t_line_request request = request_for(source);
  const std::vector<std::string> lines = lines_of(content.bytes);

  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i % 3 == 2) {
      reader.give_back();
      ASSERT_EQ(bytes_read_directly(source.fd(), lines[i].size()), lines[i]) << "line " << i;
      continue;
    }
    std::string line;
    const t_read got = reader.read_line(line, request);
    const bool last_without_end = i + 1 == lines.size() && without_end(lines[i]) == lines[i];
    EXPECT_EQ(got, last_without_end ? t_read::end : t_read::line) << "line " << i;
    ASSERT_EQ(line, handed_out(lines[i])) << "line " << i;
  }
  std::string line;
  EXPECT_EQ(reader.read_line(line, request), t_read::end);
  EXPECT_EQ(line, "");
}

TEST_P(InputReader, HandsOutEveryLineInOrder) {
  const auto &[source_kind, content] = GetParam();
  t_input_source source(source_kind, content.bytes);
  t_input_reader reader(source.fd());
  const t_line_request request = request_for(source);

  std::vector<std::string> expected;
  for (const std::string &each : lines_of(content.bytes)) expected.push_back(handed_out(each));
  EXPECT_EQ(lines_to_the_end(reader, request), expected);
}

std::string case_name(const testing::TestParamInfo<InputReader::ParamType> &info) {
  const auto &[source_kind, content] = info.param;
  const char *const kinds[] = {"File",           "Pipe",     "Socket",
                               "SeqPacket",      "Datagram", "PipeWithoutDescriptors",
                               "PipeRefusingTee"};
  return kinds[static_cast<int>(source_kind)] + std::string(content.name);
}

constexpr t_source kGivingBack[] = {t_source::file, t_source::pipe, t_source::socket};
constexpr t_source kGivingBackBytewise[] = {t_source::pipe_without_descriptors,
                                            t_source::pipe_refusing_tee};

// Read a byte at a time, the input cannot be looked into: the newline of a pair that a
// give-back cuts after its return is left in the input.
std::vector<t_content> contents_without_returns() {
  std::vector<t_content> contents;
  for (const t_content &content : kContents)
    if (content.bytes.find('\r') == std::string::npos) contents.push_back(content);
  return contents;
}

INSTANTIATE_TEST_SUITE_P(Cases, InputReaderGivingBack,
                         testing::Combine(testing::ValuesIn(kGivingBack),
                                          testing::ValuesIn(kContents)),
                         case_name);
INSTANTIATE_TEST_SUITE_P(Bytewise, InputReaderGivingBack,
                         testing::Combine(testing::ValuesIn(kGivingBackBytewise),
                                          testing::ValuesIn(contents_without_returns())),
                         case_name);

INSTANTIATE_TEST_SUITE_P(Cases, InputReader,
                         testing::Combine(testing::Values(t_source::file, t_source::pipe,
                                                          t_source::socket, t_source::seqpacket,
                                                          t_source::datagram,
                                                          t_source::pipe_without_descriptors,
                                                          t_source::pipe_refusing_tee),
                                          testing::ValuesIn(kContents)),
                         case_name);

// A pipe that has held "a\r" and nothing more, with its first line read: the "\n" of the pair
// comes in a write of its own.
class InputReaderCutPair : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(ends_), 0);
    fd_ = t_reading_fd(ends_[0]);
    reader_.emplace(ends_[0]);
    ASSERT_EQ(write(ends_[1], "a\r", 2), 2);
    std::string line;
    ASSERT_EQ(reader_->read_line(line, {&fd_, nullptr}), t_read::line);
    ASSERT_EQ(line, "a");
  }
  void TearDown() override {
    reader_.reset();
    close(ends_[0]);
    close(ends_[1]);
  }
  void write_rest(std::string_view rest) {
    ASSERT_EQ(write(ends_[1], rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
  }

  int ends_[2] = {-1, -1};
  t_reading_fd fd_ = t_reading_fd::none();
  std::optional<t_input_reader> reader_;
};

TEST_F(InputReaderCutPair, IsOneLineEnd) {
  write_rest("\nb\n");
  std::string line;
  EXPECT_EQ(reader_->read_line(line, {&fd_, nullptr}), t_read::line);
  EXPECT_EQ(line, "b");
}

// Given back, the input starts after the pair's "\n".
TEST_F(InputReaderCutPair, IsPassedOverByAGiveBack) {
  write_rest("\nrest");
  reader_->give_back();
  char rest[8] = {};
  EXPECT_EQ(read(ends_[0], rest, sizeof rest), 4);
  EXPECT_STREQ(rest, "rest");
}

// The reader has one descriptor to read and one to give back through, as a here-document is
// read through a duplicate of standard input.
TEST(InputReaderRequest, ATakenAwayDescriptorInterruptsTheRead) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  t_input_reader reader(ends[0]);
  const t_reading_fd taken_away = t_reading_fd::taken_away();
  std::string line;
  EXPECT_EQ(reader.read_line(line, {&taken_away, nullptr}), t_read::interrupted);
  close(ends[0]);
  close(ends[1]);
}

// Whether the thread whose /proc syscall file this is waits in that system call.
bool system_call_is(const std::string &syscall_file, long number) {
  std::ifstream in(syscall_file);
  long current = -1;
  return (in >> current) && current == number;
}

// A key the shell's handler records while the reader waits for the rest of a line on a pipe: the
// reader sees to it, and its answer drops the line.
TEST(InputReaderRequest, ADroppedLineInterruptsTheWaitAndKeepsWhatWasRead) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  t_input_reader reader(ends[0]);
  ASSERT_EQ(write(ends[1], "echo hel", 8), 8);
  static t_drop_watch drop_watch;
  static std::atomic<bool> answered = false;
  drop_watch.watch();
  answered = false;
  kw_keys_answered_by([](int num) {
    drop_watch.drop(num);
    answered = true;
  });
  const t_reading_fd fd(ends[0]);
  struct sigaction drop = {}, saved = {};
  drop.sa_handler = kw_record_key;
  drop.sa_flags = SA_RESTART;
  sigaction(SIGINT, &drop, &saved);
  const pthread_t waiting = pthread_self();
  const std::string waiting_call = "/proc/self/task/" + std::to_string(gettid()) + "/syscall";
  // Sent once the reader waits for the rest of the line, so that it holds what it read; sent
  // again until it has been seen.
  std::thread interrupter([waiting, &waiting_call] {
    for (int tries = 0; tries < 3000 && !system_call_is(waiting_call, SYS_ppoll); ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    while (!answered) {
      pthread_kill(waiting, SIGINT);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  std::string line;
  const t_read got = reader.read_line(line, {&fd, &drop_watch});
  interrupter.join();
  sigaction(SIGINT, &saved, nullptr);
  kw_keys_answered_by(nullptr);

  EXPECT_EQ(got, t_read::interrupted);
  EXPECT_EQ(line, "echo hel");
  reader.give_back();
  ASSERT_EQ(write(ends[1], "lo\n", 3), 3);
  EXPECT_EQ(bytes_read_directly(ends[0], 3), "lo\n") << "what the line used was taken";
  close(ends[0]);
  close(ends[1]);
}

TEST(InputReaderSkip, TellsWhetherTheLineWasTheTextWithoutKeepingIt) {
  struct t_case {
    std::string input;
    std::string kept;
    bool matched;
  };
  const t_case cases[] = {{"EOF\nnext\n", "", true},   {"EO\nnext\n", "", false},
                          {"EOFX\nnext\n", "", false}, {"F\nnext\n", "EO", true},
                          {"\nnext\n", "EOF", true},   {"OF\nnext\n", "X", false}};
  for (const t_case &c : cases) {
    t_input_source source(t_source::pipe, c.input);
    t_input_reader reader(source.fd());
    const t_reading_fd fd(source.fd());
    const t_line_request request{&fd, nullptr};
    bool matched = !c.matched;
    EXPECT_EQ(reader.skip_line(c.kept, "EOF", matched, request), t_read::line) << c.input;
    EXPECT_EQ(matched, c.matched) << c.kept << " + " << c.input;
    std::string line;
    reader.read_line(line, request);
    EXPECT_EQ(line, "next");
  }
}

// At a terminal what a document read ahead cannot go back; the line editor takes it first.
TEST(InputReaderTypedAhead, BytesAfterTheLastLineAreHandedOutOneByOne) {
  t_input_source source(t_source::file, "a\nbc");
  t_input_reader reader(source.fd());
  const t_reading_fd fd(source.fd());
  std::string line;
  ASSERT_EQ(reader.read_line(line, {&fd, nullptr}), t_read::line);
  EXPECT_EQ(reader.take_byte(), 'b');
  EXPECT_EQ(reader.take_byte(), 'c');
  EXPECT_EQ(reader.take_byte(), std::nullopt);
}

TEST(InputReaderErrors, AFailedReadEndsTheInput) {
  int fd = open("/", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  t_input_reader reader(fd);
  const t_reading_fd source(fd);
  std::string line;
  EXPECT_EQ(reader.read_line(line, {&source, nullptr}), t_read::end);
  close(fd);
}

// Someone else holding the same open file moved its offset back, so the reader cannot put it
// back before what it read ahead: it hands out those lines, then reads on a byte at a time
// from wherever the offset is.
TEST(InputReaderErrors, AnOffsetThatCannotBePutBackKeepsTheLinesReadAhead) {
  t_input_source source(t_source::file, "one\ntwo\nthree\n");
  t_input_reader reader(source.fd());
  const t_reading_fd fd(source.fd());
  const t_line_request request{&fd, nullptr};
  std::string line;
  ASSERT_EQ(reader.read_line(line, request), t_read::line);
  ASSERT_EQ(lseek(source.fd(), 0, SEEK_SET), 0);
  reader.give_back();
  for (const char *expected : {"two", "three", "one"}) {
    line.clear();
    ASSERT_EQ(reader.read_line(line, request), t_read::line);
    EXPECT_EQ(line, expected);
  }
  EXPECT_EQ(lseek(source.fd(), 0, SEEK_CUR), 4) << "read past the line";
  EXPECT_EQ(lines_to_the_end(reader, request), (std::vector<std::string>{"two", "three"}));
}

constexpr t_source kPackets[] = {t_source::seqpacket, t_source::datagram};

const char *packet_name(t_source source) {
  return source == t_source::seqpacket ? "seqpacket" : "datagram";
}

TEST(PacketInputReader, APacketLargerThanTheBlockIsHandedOutWhole) {
  const std::string first(100000, 'a');
  const std::string third(50000, 'b');
  for (t_source kind : kPackets) {
    SCOPED_TRACE(packet_name(kind));
    t_input_source source(kind,
                          std::vector<std::string>{first + "\nshort\n" + third + "\n", "last"});
    t_input_reader reader(source.fd());
    const t_reading_fd fd(source.fd());
    EXPECT_TRUE(lines_to_the_end(reader, {&fd, nullptr}) ==
                (std::vector<std::string>{first, "short", third, "last"}));
  }
}

// A program started after a line reads the next packet; the rest of the line's packet is the
// shell's next lines.
TEST(PacketInputReader, WhatAPacketHoldsPastTheLineStaysForTheNextLines) {
  for (t_source kind : kPackets) {
    SCOPED_TRACE(packet_name(kind));
    t_input_source source(kind, std::vector<std::string>{"one\ntwo\n", "three\n"});
    t_input_reader reader(source.fd());
    const t_reading_fd fd(source.fd());
    const t_line_request request{&fd, nullptr};
    std::string line;
    ASSERT_EQ(reader.read_line(line, request), t_read::line);
    EXPECT_EQ(line, "one");
    reader.give_back();
    char packet[100];
    const ssize_t got = read(source.fd(), packet, sizeof packet);
    ASSERT_GT(got, 0);
    EXPECT_EQ(std::string(packet, static_cast<std::size_t>(got)), "three\n");
    EXPECT_EQ(lines_to_the_end(reader, request), std::vector<std::string>{"two"});
  }
}

// The end (the peer's shutdown, or an empty datagram, as the close of a datagram's sender cannot
// be seen) is left in the socket: a document that ends there ends no more than the input, and
// whatever reads after the shell finds the end too.
TEST(PacketInputReader, TheEndOfTheInputStaysInTheSocket) {
  for (t_source kind : kPackets) {
    SCOPED_TRACE(packet_name(kind));
    t_input_source source(kind, std::vector<std::string>{"one\n"});
    t_input_reader reader(source.fd());
    const t_reading_fd fd(source.fd());
    const t_line_request request{&fd, nullptr};
    EXPECT_EQ(lines_to_the_end(reader, request), std::vector<std::string>{"one"});
    char byte;
    EXPECT_EQ(recv(source.fd(), &byte, 1, MSG_PEEK | MSG_DONTWAIT), 0);
    std::string line;
    EXPECT_EQ(reader.read_line(line, request), t_read::end);
  }
}

// Takes, for good, every piece of memory that could still hold size bytes: a capped address
// space bounds what can be mapped anew, but the heap may hold room freed or set aside before.
void use_up_room_for(std::size_t size) {
  // Kept where the compiler cannot tell it unused.
  static void *volatile taken = nullptr;
  do {
    taken = malloc(size);
  } while (taken != nullptr);
}

// Without the memory for a packet's room the packet is thrown away as the failure is passed on:
// the reading goes on after it instead of meeting the same packet again, and a line passed over
// goes on to its end.
TEST(PacketInputReader, APacketThatFindsNoRoomIsThrownAway) {
  if (kwx_test::heap_accounting_available()) GTEST_SKIP() << "the sanitizer reserves the space";
  for (t_source kind : kPackets) {
    SCOPED_TRACE(packet_name(kind));
    const int status = run_in_child([kind] {
      t_input_source source(kind, std::vector<std::string>{std::string(200000, 'x'), "\nnext\n",
                                                           std::string(200000, 'y'), "\nEOF\n"});
      t_input_reader reader(source.fd());
      const t_reading_fd fd(source.fd());
      const t_line_request request{&fd, nullptr};
      std::string line;
      line.reserve(100);
      cap_address_space(size_t{64} << 10);
      use_up_room_for(200000);
      try {
        reader.read_line(line, request);
        _exit(3);
      } catch (const std::bad_alloc &) {
      }
      // What is left of the line the packet began, then the next line.
      if (reader.read_line(line, request) != t_read::line || !line.empty()) _exit(4);
      if (reader.read_line(line, request) != t_read::line || line != "next") _exit(5);
      bool matched = true;
      if (reader.skip_line("", "EOF", matched, request) != t_read::line || matched) _exit(6);
      line.clear();
      if (reader.read_line(line, request) != t_read::line || line != "EOF") _exit(7);
      _exit(0);
    });
    EXPECT_EQ(status, 0);
  }
}

// A command line too long to be held is read to its end and lost, with nothing of it shown
// after the prompt; the reading goes on at the next line.
TEST(InputCommandLine, ALineThatCannotBeHeldIsLost) {
  if (kwx_test::heap_accounting_available()) GTEST_SKIP() << "the sanitizer reserves the space";
  t_input_source source(t_source::file,
                        "echo " + std::string(size_t{64} << 20, 'x') + "\necho next\n");
  const int status = run_in_child([&source] {
    dup2(source.fd(), 0);
    kw_input_setup();
    const std::string prompt = std::filesystem::current_path().string() + "$ ";
    std::optional<t_command_line> line;
    std::string err;
    const std::string out = capture(1, [&] {
      err = capture(2, [&] {
        cap_address_space(size_t{16} << 20);
        line = kw_input().command_line();
      });
    });
    if (!line || !line->lost || !line->text.empty()) _exit(3);
    if (out != prompt + "\n") _exit(4);
    if (err != "vorn: malloc failed\n") _exit(5);
    line = kw_input().command_line();
    if (!line || line->text != "echo next" || line->dropped || line->lost) _exit(6);
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
