// The line reader over input cut into reads of random sizes, with ends of input and read errors
// between them. Every byte but the 0 byte comes back, in order, cut after each "\n" and at each
// end; a read is made only when no complete line is held, and asks for at most one chunk.
// The reader's reads of the fake descriptor are served by __wrap_read (linked with
// --wrap=read); every other read goes to the system.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "libkwx/gnl/get_next_line.h"

extern "C" ssize_t __real_read(int fd, void *buffer, std::size_t count);

namespace {

constexpr std::size_t kChunk = 42;
constexpr std::uint8_t kEndOfInput = 0xff;
constexpr std::uint8_t kReadError = 0xfe;

// What one read gives: bytes, or an end of input (0) or an error (-1) when result says so.
struct t_read {
  std::string bytes;
  ssize_t result;
};

struct t_fake_input {
  int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  std::deque<t_read> reads;
  std::string delivered;  // without its 0 bytes
  std::size_t given = 0;  // bytes of delivered handed out as lines
};

t_fake_input &fake();
std::deque<t_read> reads_of(std::string_view input);
std::vector<std::string> expected_lines(const std::deque<t_read> &reads);
ssize_t fake_read(void *buffer, std::size_t count);

}  // namespace

extern "C" ssize_t __wrap_read(int fd, void *buffer, std::size_t count) {
  if (fd == fake().fd) return fake_read(buffer, count);
  return __real_read(fd, buffer, count);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *bytes, std::size_t size) {
  t_fake_input &input = fake();
  input.reads = reads_of(fuzz::text_of(bytes, size));
  input.delivered.clear();
  input.given = 0;
  const std::vector<std::string> expected = expected_lines(input.reads);

  std::vector<std::string> lines;
  // Each end of input or error gives at most one null; the last null comes after the input.
  while (true) {
    char *const line = get_next_line(input.fd);
    if (line == nullptr) {
      if (input.reads.empty()) break;
      continue;
    }
    lines.emplace_back(line);
    std::free(line);
    const std::string &got = lines.back();
    fuzz::check(!got.empty(), "a line is never empty");
    fuzz::check(got.find('\n') >= got.size() - 1, "a line holds at most its final \"\\n\"");
    input.given += got.size();
  }
  fuzz::check(lines == expected, "every byte but 0 comes back, in order, in its line");
  fuzz::check(input.given == input.delivered.size(), "nothing is left in the stash");
  return 0;
}

namespace {

t_fake_input &fake() {
  static t_fake_input input;
  return input;
}

// Each read starts with a byte: an end of input, an error, or the size (1 to 64) of the bytes
// that follow it.
std::deque<t_read> reads_of(std::string_view input) {
  std::deque<t_read> reads;
  std::size_t at = 0;
  while (at < input.size()) {
    const auto head = static_cast<std::uint8_t>(input[at++]);
    if (head == kEndOfInput || head == kReadError) {
      reads.push_back({"", head == kEndOfInput ? 0 : -1});
      continue;
    }
    const std::string_view bytes = input.substr(at, head % 64 + 1);
    at += bytes.size();
    reads.push_back({std::string(bytes), static_cast<ssize_t>(bytes.size())});
  }
  return reads;
}

// The lines the reader should give: the bytes without their 0 bytes, cut after each "\n" and
// at each end of input or error, where a line without "\n" is given unless it is empty.
std::vector<std::string> expected_lines(const std::deque<t_read> &reads) {
  std::vector<std::string> lines;
  std::string line;
  for (const t_read &read : reads) {
    if (read.result <= 0 && !line.empty()) lines.push_back(std::exchange(line, {}));
    for (char c : read.bytes) {
      if (c == '\0') continue;
      line += c;
      if (c == '\n') lines.push_back(std::exchange(line, {}));
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

ssize_t fake_read(void *buffer, std::size_t count) {
  t_fake_input &input = fake();
  fuzz::check(count <= kChunk, "a read asks for at most one chunk");
  fuzz::check(input.delivered.find('\n', input.given) == std::string::npos,
              "a read is made only when no complete line is held");
  if (input.reads.empty()) return 0;
  t_read &next = input.reads.front();
  if (next.result <= 0) {
    const ssize_t result = next.result;
    input.reads.pop_front();
    errno = EIO;
    return result;
  }
  const std::size_t n = std::min(count, next.bytes.size());
  std::memcpy(buffer, next.bytes.data(), n);
  for (std::size_t i = 0; i < n; ++i)
    if (next.bytes[i] != '\0') input.delivered += next.bytes[i];
  next.bytes.erase(0, n);
  if (next.bytes.empty()) input.reads.pop_front();
  return static_cast<ssize_t>(n);
}

}  // namespace
