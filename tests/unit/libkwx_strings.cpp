/*
 * Checks character, search, compare, conversion, memory, builder, split and writer functions,
 * mostly through tables of inputs and expected results. Strings and tables the library allocates
 * usually pass through take or take_table, which copy them into standard types and free them,
 * keeping a null result distinct from an empty one. Ownership is tested in two ways: by counting
 * heap bytes in use, or by running short of address space in a child process. These two kinds skip
 * under opposite conditions, so a single run covers one of them.
 */
#include <gtest/gtest.h>
#include <malloc.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "address_space.h"
#include "libkwx/extra/extra.h"
#include "libkwx/libkw/libkw.h"
#include "libkwx_capture.h"

using namespace std::string_literals;

namespace {

// Takes ownership of a string the library made; nullopt stands for a null result.
std::optional<std::string> take(char *made) {
  // Comes first because building a std::string from null is undefined, and because null and "" are
  // different answers for several builders.
  if (!made) return std::nullopt;
  std::string text(made);
  free(made);
  return text;
}

// Takes ownership of a string table; nullopt stands for a null result.
std::optional<std::vector<std::string>> take_table(char **tab) {
  if (!tab) return std::nullopt;
  std::vector<std::string> strings;
  // Relies on the null entry that ends the table; an empty table has it in first place and gives
  // an empty vector.
  for (char **entry = tab; *entry; ++entry) strings.emplace_back(*entry);
  kw_freer_tab(tab);
  return strings;
}

// Makes arguments for kw_strfjoin, which frees what it is given, so a literal would not do.
char *heap(const char *text) {
  return strdup(text);
}

// The bytes just outside each range are included: '/' and ':' around the digits, '@' and '[', '`'
// and '{' around the letters. The value is not narrowed to a byte first, so '0' + 256 is no digit.
TEST(KwCharacterTests, AsciiOnly) {
  struct {
    int c;
    int digit;
    int alnum;
  } cases[] = {
      {'0', 1, 1},       {'9', 1, 1}, {'a', 0, 1}, {'z', 0, 1}, {'A', 0, 1},
      {'Z', 0, 1},       {'/', 0, 0}, {':', 0, 0}, {'@', 0, 0}, {'[', 0, 0},
      {'`', 0, 0},       {'{', 0, 0}, {'_', 0, 0}, {0, 0, 0},   {static_cast<char>(0xE9), 0, 0},
      {'0' + 256, 0, 0},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(kw_isdigit(c.c), c.digit) << c.c;
    EXPECT_EQ(kw_isalnum(c.c), c.alnum) << c.c;
  }
}

TEST(KwSearch, LengthAndPositions) {
  // Kept in one variable because the pointer checks need the same array; equal literals need not
  // share an address.
  const char *abc = "abc";
  EXPECT_EQ(kw_strlen(nullptr), 0u);
  EXPECT_EQ(kw_strlen(""), 0u);
  EXPECT_EQ(kw_strlen("abc"), 3u);
  // The terminator is found here, at offset 3, whereas kw_strchri and kw_is_in below report the 0
  // byte as absent.
  EXPECT_EQ(kw_strchr(abc, 0), abc + 3);
  EXPECT_EQ(kw_strchr(abc, 'b'), abc + 1);
  // The searched value is narrowed to a char, so 'b' + 256 finds 'b', unlike in the character
  // tests above.
  EXPECT_EQ(kw_strchr(abc, 'b' + 256), abc + 1);
  EXPECT_EQ(kw_strchr(abc, 'z'), nullptr);
  EXPECT_EQ(kw_strchri(nullptr, 'a'), -1);
  EXPECT_EQ(kw_strchri(abc, 0), -1);
  EXPECT_EQ(kw_strchri(abc, 'c'), 2);
  EXPECT_EQ(kw_strchri("a=b=c", '='), 1);
  EXPECT_EQ(kw_strchri(abc, 'z'), -1);
  EXPECT_EQ(kw_is_in(abc, 0), 0);
  EXPECT_EQ(kw_is_in(abc, 'a'), 1);
  EXPECT_EQ(kw_is_in(abc, 'z'), 0);
}

// Reduces a comparison result to -1, 0 or 1, so the table need not state the size of a difference.
int sign(int value) {
  return (value > 0) - (value < 0);
}

TEST(KwCompare, StrcmpIsSignedStrncmpIsUnsigned) {
  struct {
    const char *s1;
    const char *s2;
    // Used by kw_strncmp alone, which is why "abc" against "xyz" with n 0 is equal there but still
    // negative for kw_strcmp.
    size_t n;
    int strcmp_sign;
    int strncmp_sign;
  } cases[] = {
      {"\x80", "\x01", 1, -1, 1}, {"\x01", "\xff", 1, 1, -1}, {"abc", "abc", 3, 0, 0},
      {"abc", "abd", 2, -1, 0},   {"abc", "abd", 3, -1, -1},  {"ab", "abc", 5, -1, -1},
      {"abc", "ab", 5, 1, 1},     {"b", "a", 1, 1, 1},        {"", "", 1, 0, 0},
      {"abc", "xyz", 0, -1, 0},   {"a\x80", "a", 2, -1, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.s1) + " vs " + c.s2);
    EXPECT_EQ(sign(kw_strcmp(c.s1, c.s2)), c.strcmp_sign);
    EXPECT_EQ(sign(kw_strncmp(c.s1, c.s2, c.n)), c.strncmp_sign) << "n " << c.n;
  }
  // Here the exact difference counts: byte 0x80 is -128 when signed, giving -129, and 128 when
  // unsigned, giving 127 below.
  EXPECT_EQ(kw_strcmp("\x80", "\x01"), -128 - 1);
  EXPECT_EQ(kw_strncmp("\x80", "\x01", 1), 128 - 1);
}

// A match has to lie wholly within the first len bytes: "cd" starts at offset 2, so len 3 misses
// it and len 4 finds it. An empty string is found at the start even with len 0.
TEST(KwSearch, Strnstr) {
  const char *big = "abcdef";
  struct {
    const char *little;
    size_t len;
    const char *found;
  } cases[] = {
      {"cd", 3, nullptr},
      {"cd", 4, big + 2},
      {"", 0, big},
      {"", 3, big},
      {"a", 0, nullptr},
      {"ef", 100, big + 4},
      {"abcdefg", 100, nullptr},
      {"f", 6, big + 5},
      {"f", 5, nullptr},
      {"bd", 6, nullptr},
  };
  for (const auto &c : cases)
    EXPECT_EQ(kw_strnstr(big, c.little, c.len), c.found) << c.little << " within " << c.len;
  // Offsets 0 and 1 match the "a" and fail on the next byte, so the search must go on to offset 2.
  const char *repeated = "aaab";
  EXPECT_EQ(kw_strnstr(repeated, "ab", 4), repeated + 2);
}

// White space may come before the sign but not after it, and one sign at most is taken. Values too
// large for an int wrap modulo 2^32: 4294967297 is 2^32 + 1 and gives 1.
TEST(KwConvert, Atoi) {
  struct {
    const char *text;
    int value;
  } cases[] = {
      {" \t-17x", -17},
      {"+-5", 0},
      {"--5", 0},
      {"+42", 42},
      {"\n\v\f\r 42", 42},
      {"", 0},
      {"-0", 0},
      {"x1", 0},
      {"2147483647", INT_MAX},
      {"-2147483648", INT_MIN},
      {"2147483648", INT_MIN},
      {"4294967297", 1},
      {" - 1", 0},
      {"007", 7},
  };
  for (const auto &c : cases) EXPECT_EQ(kw_atoi(c.text), c.value) << '"' << c.text << '"';
}

// INT_MIN is the delicate value, since its magnitude 2147483648 does not fit in an int.
TEST(KwConvert, Itoa) {
  struct {
    int value;
    const char *text;
  } cases[] = {
      {INT_MIN, "-2147483648"},
      {INT_MAX, "2147483647"},
      {0, "0"},
      {-7, "-7"},
      {10, "10"},
      {-100, "-100"},
      {9, "9"},
  };
  for (const auto &c : cases) EXPECT_EQ(take(kw_itoa(c.value)), c.text) << c.value;
}

TEST(KwMemory, CallocRefusesAnOverflowingProduct) {
  // With a 64-bit size_t the product 2^64 wraps to 0, so an unchecked multiplication would ask for
  // a tiny block and could succeed.
  EXPECT_EQ(kw_calloc(size_t{1} << 33, size_t{1} << 31), nullptr);
  EXPECT_EQ(kw_calloc(SIZE_MAX, 2), nullptr);
  EXPECT_EQ(kw_calloc(2, SIZE_MAX), nullptr);
}

TEST(KwMemory, CallocZeroFills) {
  // Dirty the heap first so that a block that skipped the zeroing shows it.
  for (int round = 0; round < 4; ++round) free(memset(malloc(64), 0x5a, 64));
  // 8 times 8 is the 64 bytes dirtied above, so the allocator may hand back one of those blocks.
  unsigned char *block = static_cast<unsigned char *>(kw_calloc(8, 8));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::vector<unsigned char>(block, block + 64), std::vector<unsigned char>(64, 0));
  free(block);
}

TEST(KwMemory, MemsetAndBzeroStopAtTheirCount) {
  char buffer[8] = "abcdefg";
  EXPECT_EQ(kw_memset(buffer, 'x', 3), buffer);
  EXPECT_EQ(std::string(buffer), "xxxdefg");
  kw_memset(buffer + 3, 'B' + 256, 2);
  EXPECT_EQ(std::string(buffer), "xxxBBfg");
  kw_bzero(buffer + 1, 2);
  // The length is given because the buffer now holds 0 bytes at 1 and 2, where the one-argument
  // constructor would stop.
  EXPECT_EQ(std::string(buffer, 7), "x\0\0BBfg"s);
  kw_memset(buffer, 'q', 0);
  EXPECT_EQ(buffer[0], 'x');
}

TEST(KwBuilders, Strdup) {
  EXPECT_EQ(take(kw_strdup("abc")), "abc");
  EXPECT_EQ(take(kw_strdup("")), "");
}

// An empty source gives null whatever n is, while n 0 on a longer source gives "". With SIZE_MAX,
// n + 1 would wrap to 0, so the size has to come from the source's length.
TEST(KwBuilders, StrndupOfEmptyIsNull) {
  struct {
    const char *src;
    size_t n;
    std::optional<std::string> copy;
  } cases[] = {
      {"", 5, std::nullopt}, {"", 0, std::nullopt}, {"abc", 0, ""},           {"abc", 2, "ab"},
      {"abc", 3, "abc"},     {"abc", 10, "abc"},    {"abc", SIZE_MAX, "abc"},
  };
  for (const auto &c : cases) EXPECT_EQ(take(kw_strndup(c.src, c.n)), c.copy) << c.src << c.n;
}

// Null comes back for a null source alone; a start at or past the end gives "". The length is cut
// to what remains: start 3 of "hello" with 100 gives "lo".
TEST(KwBuilders, Substr) {
  struct {
    const char *s;
    unsigned int start;
    size_t len;
    std::optional<std::string> sub;
  } cases[] = {
      {"hello", 1, 3, "ell"}, {"hello", 9, 3, ""},           {"hello", 3, 100, "lo"},
      {"hello", 5, 1, ""},    {"hello", 0, 0, ""},           {"hello", 0, SIZE_MAX, "hello"},
      {"", 0, 4, ""},         {nullptr, 0, 1, std::nullopt},
  };
  for (const auto &c : cases)
    EXPECT_EQ(take(kw_substr(c.s, c.start, c.len)), c.sub) << c.start << ' ' << c.len;
}

TEST(KwBuilders, StrjoinRefusesNull) {
  EXPECT_EQ(take(kw_strjoin("ab", "cd")), "abcd");
  EXPECT_EQ(take(kw_strjoin("", "")), "");
  EXPECT_EQ(take(kw_strjoin("ab", nullptr)), std::nullopt);
  EXPECT_EQ(take(kw_strjoin(nullptr, "ab")), std::nullopt);
}

TEST(KwBuilders, StrfjoinCountsNullAsEmpty) {
  EXPECT_EQ(take(kw_strfjoin(nullptr, nullptr)), "");
  EXPECT_EQ(take(kw_strfjoin(heap("ab"), heap("cd"))), "abcd");
  EXPECT_EQ(take(kw_strfjoin(nullptr, heap("cd"))), "cd");
  EXPECT_EQ(take(kw_strfjoin(heap("ab"), nullptr)), "ab");
}

TEST(KwBuilders, StrfjoinFreesBothInputsOnSuccess) {
  if (!kwx_test::heap_accounting_available()) GTEST_SKIP() << kwx_test::kNeedsHeapAccounting;
  char *s1 = heap("first");
  char *s2 = heap("second");
  // Takes off the two inputs, "first" and "second" with their terminators, to get the level
  // without them. Afterwards only the 12 bytes of "firstsecond" may be added; an input left
  // unfreed would show as 6 or 7 more.
  size_t before = kwx_test::heap_in_use() - 6 - 7;
  char *joined = kw_strfjoin(s1, s2);
  EXPECT_EQ(kwx_test::heap_in_use(), before + 12);
  EXPECT_STREQ(joined, "firstsecond");
  free(joined);
}

// A heap string of n copies of c.
char *heap_run(size_t n, char c) {
  char *run = static_cast<char *>(malloc(n + 1));
  // Called inside the child processes, where _exit ends the child at once without running the test
  // program's exit handlers.
  if (!run) _exit(2);
  memset(run, c, n);
  run[n] = '\0';
  return run;
}

TEST(KwBuilders, StrfjoinKeepsBothInputsOnFailure) {
  if (kwx_test::heap_accounting_available()) GTEST_SKIP() << "the sanitizer reserves the space";
  int status = run_in_child([] {
    char *s1 = heap_run(size_t{16} << 20, 'a');
    char *s2 = strdup("tail");
    // Comes after both inputs exist. The joined string needs over 16 MiB, more than the 4 MiB
    // allowed here, so its allocation fails.
    cap_address_space(size_t{4} << 20);
    if (kw_strfjoin(s1, s2) != nullptr) _exit(3);
    // Both are still the caller's: writing and freeing them must be sound.
    s1[0] = 'b';
    if (strcmp(s2, "tail") != 0) _exit(4);
    free(s1);
    free(s2);
  });
  EXPECT_EQ(status, 0);
}

// The first argument is the number of strings that follow. An empty string is accepted, but a null
// in the first, middle or last place makes the whole result null.
TEST(KwBuilders, Strmerger) {
  EXPECT_EQ(take(kw_strmerger(3, "/usr/bin", "/", "ls")), "/usr/bin/ls");
  EXPECT_EQ(take(kw_strmerger(2, "PATH", "")), "PATH");
  EXPECT_EQ(take(kw_strmerger(4, "a", "=", "b", "c")), "a=bc");
  EXPECT_EQ(take(kw_strmerger(3, "a", nullptr, "c")), std::nullopt);
  EXPECT_EQ(take(kw_strmerger(2, nullptr, "b")), std::nullopt);
  EXPECT_EQ(take(kw_strmerger(3, "a", "b", nullptr)), std::nullopt);
}

TEST(KwBuilders, StrmergerLeavesNothingBehindOnNull) {
  if (!kwx_test::heap_accounting_available()) GTEST_SKIP() << kwx_test::kNeedsHeapAccounting;
  size_t before = kwx_test::heap_in_use();
  // The null comes third, after two usable strings, so anything already built from "a" and "b" has
  // to be released.
  EXPECT_EQ(kw_strmerger(4, "a", "b", nullptr, "d"), nullptr);
  EXPECT_EQ(kwx_test::heap_in_use(), before);
}

// Runs of separators, also at either end, give no empty strings. A text without segments gives an
// empty table, not null, which is kept for a null text. The separator '\0' leaves the text whole.
TEST(KwSplit, Segments) {
  using Table = std::vector<std::string>;
  struct {
    const char *s;
    char c;
    std::optional<Table> table;
  } cases[] = {
      {"::a::b:", ':', Table{"a", "b"}},
      {"", ':', Table{}},
      {":::", ':', Table{}},
      {nullptr, ':', std::nullopt},
      {"abc", '\0', Table{"abc"}},
      {"abc", ':', Table{"abc"}},
      {"/usr/bin:/bin", ':', Table{"/usr/bin", "/bin"}},
      {" a  bc d ", ' ', Table{"a", "bc", "d"}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(take_table(kw_split(c.s, c.c)), c.table) << (c.s ? c.s : "null");
}

TEST(KwSplit, ReleasesWhatItMadeWhenACopyFails) {
  if (kwx_test::heap_accounting_available()) GTEST_SKIP() << "the sanitizer reserves the space";
  int status = run_in_child([] {
    // Large blocks are mapped on their own and unmapped when freed, so the address space shows
    // whether the first segment's copy was released.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    const size_t first = size_t{8} << 20;
    const size_t second = size_t{16} << 20;
    // One block holds both segments and the byte between them, which the next line turns into the
    // separator.
    char *text = heap_run(first + 1 + second, 'a');
    text[first] = ':';
    // Of the 12 MiB, the first copy takes 8 and the second, needing 16, cannot fit. The 10 MiB
    // request below then succeeds only if those 8 were given back.
    cap_address_space(size_t{12} << 20);
    if (kw_split(text, ':') != nullptr) _exit(3);
    // Fits only when the copy of the first segment is gone again.
    void *room = malloc(size_t{10} << 20);
    if (!room) _exit(4);
    free(room);
    free(text);
  });
  EXPECT_EQ(status, 0);
}

// A null line writes nothing, not even the newline that an empty line gets. A null string is
// silent too, where kw_putstr_fd_p writes "(null)".
TEST(KwWriters, Bytes) {
  using kwx_test::capture;
  struct {
    const char *label;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*write_to)(int);
    std::string bytes;
  } cases[] = {
      {"byte", [](int fd) { kw_putchar_fd('q', fd); }, "q"},
      {"0 byte", [](int fd) { kw_putchar_fd('\0', fd); }, "\0"s},
      {"string", [](int fd) { kw_putstr_fd("text", fd); }, "text"},
      {"null string", [](int fd) { kw_putstr_fd(nullptr, fd); }, ""},
      {"line", [](int fd) { kw_putendl_fd("text", fd); }, "text\n"},
      {"empty line", [](int fd) { kw_putendl_fd("", fd); }, "\n"},
      {"null line", [](int fd) { kw_putendl_fd(nullptr, fd); }, ""},
  };
  for (const auto &c : cases) EXPECT_EQ(capture(c.write_to), c.bytes) << c.label;
}

// The newline of kw_putendl_fd goes out as a write of its own, not joined to the "d" before it.
TEST(KwWriters, OneWritePerByte) {
  std::vector<std::string> writes = kwx_test::capture_writes([](int fd) {
    kw_putstr_fd("ab", fd);
    kw_putendl_fd("cd", fd);
  });
  EXPECT_EQ(writes, (std::vector<std::string>{"a", "b", "c", "d", "\n"}));
}

}  // namespace
