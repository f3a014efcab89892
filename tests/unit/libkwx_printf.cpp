/*
 * Pins the exact bytes and return values of the printf family. Most tests pass a table of
 * WriterCase rows to expect_cases, which runs each call on a descriptor from capture and compares
 * both the bytes that arrived and the count returned. Small variadic helpers build a va_list so
 * that functions taking one fit into the same tables. The string tables near the top are shared by
 * several tests and end in a null pointer, which is where reading them has to stop.
 */
#include <gtest/gtest.h>
#include <stdint.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "libkwx/printf/kw_printf.h"
#include "libkwx_capture.h"

using namespace std::string_literals;
using kwx_test::capture;

namespace {

// One call that writes to the descriptor it is given, with the bytes and the count it must give.
struct WriterCase {
  const char *label;
  std::function<int(int)> call;
  // A std::string, not a C string, because a row may expect a 0 byte: "\0"s holds one byte, while
  // a plain "\0" would become an empty string.
  std::string bytes;
  // The expected return value, kept apart from bytes.size() because the two can differ: a refused
  // call returns -1, and one row expects "-" to be written together with -1.
  int count;
};

void expect_cases(const std::vector<WriterCase> &cases) {
  for (const WriterCase &c : cases) {
    SCOPED_TRACE(c.label);
    // Set by the lambda while capture runs, so the count can only be compared after the capture
    // line.
    int count = 0;
    EXPECT_EQ(capture([&](int fd) { count = c.call(fd); }), c.bytes);
    EXPECT_EQ(count, c.count);
  }
}

// Writable arrays rather than literals, because the table's entries are char * and a string
// literal does not convert to that in C++.
char table_a[] = "a";
char table_bc[] = "bc";
char *two_strings[] = {table_a, table_bc, nullptr};
char *no_strings[] = {nullptr};

// Arguments have the type the conversion reads, after the usual promotions: -1 under %u gives
// 4294967295, and 0x141 under %c keeps its low byte 0x41, "A". %S puts a newline after each entry,
// so "a" and "bc" make 5 bytes. The highest address counts 18, "0x" plus 16 digits, which takes
// 64-bit pointers.
TEST(KwPrintf, Conversions) {
  expect_cases({
      {"d and i at the edges", [](int fd) { return kw_dprintf(fd, "%d|%i", INT_MIN, 0); },
       "-2147483648|0", 13},
      {"d of the largest int", [](int fd) { return kw_dprintf(fd, "%d", INT_MAX); }, "2147483647",
       10},
      {"i of a small negative", [](int fd) { return kw_dprintf(fd, "%i", -7); }, "-7", 2},
      {"u reads an unsigned int", [](int fd) { return kw_dprintf(fd, "%u", -1); }, "4294967295",
       10},
      {"u of zero", [](int fd) { return kw_dprintf(fd, "%u", 0u); }, "0", 1},
      {"x and X", [](int fd) { return kw_dprintf(fd, "%x %X", 255, 255); }, "ff FF", 5},
      {"x of zero", [](int fd) { return kw_dprintf(fd, "%x", 0u); }, "0", 1},
      {"X of a full word", [](int fd) { return kw_dprintf(fd, "%X", 0xDEADBEEFu); }, "DEADBEEF", 8},
      {"p of null", [](int fd) { return kw_dprintf(fd, "%p", nullptr); }, "(nil)", 5},
      {"p of an address",
       [](int fd) { return kw_dprintf(fd, "%p", reinterpret_cast<void *>(0x1000)); }, "0x1000", 6},
      {"p of the highest address",
       [](int fd) { return kw_dprintf(fd, "%p", reinterpret_cast<void *>(UINTPTR_MAX)); },
       "0xffffffffffffffff", 18},
      {"s of null", [](int fd) { return kw_dprintf(fd, "%s", nullptr); }, "(null)", 6},
      {"s of text", [](int fd) { return kw_dprintf(fd, "<%s>", "hello"); }, "<hello>", 7},
      {"s of empty", [](int fd) { return kw_dprintf(fd, "%s", ""); }, "", 0},
      {"c of a 0 byte", [](int fd) { return kw_dprintf(fd, "%c", 0); }, "\0"s, 1},
      {"c narrows to a byte", [](int fd) { return kw_dprintf(fd, "%c", 0x141); }, "A", 1},
      {"percent", [](int fd) { return kw_dprintf(fd, "100%%"); }, "100%", 4},
      {"percent with digits", [](int fd) { return kw_dprintf(fd, "%7%"); }, "%", 1},
      {"S of a table", [](int fd) { return kw_dprintf(fd, "%S", two_strings); }, "a\nbc\n", 5},
      {"S of an empty table", [](int fd) { return kw_dprintf(fd, "%S", no_strings); }, "", 0},
      {"S of a null table", [](int fd) { return kw_dprintf(fd, "[%S]", nullptr); }, "[]", 2},
      {"arguments in format order",
       [](int fd) { return kw_dprintf(fd, "%s=%d%c%x;%u", "n", -5, '!', 16u, 3u); }, "n=-5!10;3",
       9},
  });
}

// Digits after the percent sign are dropped, but any other flag, precision or length modifier
// turns the whole directive into plain text that consumes no argument. In "%-5d%s" the four bytes
// "%-5d" are copied and "x" is still there for %s, giving 5 bytes.
TEST(KwPrintf, TextThatIsNoDirective) {
  expect_cases({
      {"digits are ignored", [](int fd) { return kw_dprintf(fd, "%5d|", 7); }, "7|", 2},
      {"leading zero digits too", [](int fd) { return kw_dprintf(fd, "%08d", 42); }, "42", 2},
      {"unknown conversion", [](int fd) { return kw_dprintf(fd, "%y"); }, "%y", 2},
      {"digits then unknown", [](int fd) { return kw_dprintf(fd, "%12y"); }, "%12y", 4},
      {"flag takes no argument", [](int fd) { return kw_dprintf(fd, "%-5d%s", "x"); }, "%-5dx", 5},
      {"length modifier takes no argument", [](int fd) { return kw_dprintf(fd, "%ld%s", "x"); },
       "%ldx", 4},
      {"precision takes no argument", [](int fd) { return kw_dprintf(fd, "%.2s%s", "x"); }, "%.2sx",
       5},
      {"no conversions", [](int fd) { return kw_dprintf(fd, "plain text"); }, "plain text", 10},
      {"empty format", [](int fd) { return kw_dprintf(fd, ""); }, "", 0},
  });
}

// A directive cut off by the end of the format writes nothing and adds nothing to the count, while
// everything before it still counts: "abc%12" returns 3. In "%%%" the first two signs make one "%"
// and the third is the cut one.
TEST(KwPrintf, FormatEndingInsideADirective) {
  expect_cases({
      {"percent and digits", [](int fd) { return kw_dprintf(fd, "abc%12"); }, "abc", 3},
      {"lone percent", [](int fd) { return kw_dprintf(fd, "abc%"); }, "abc", 3},
      {"only a percent", [](int fd) { return kw_dprintf(fd, "%"); }, "", 0},
      {"escaped percent then a lone one", [](int fd) { return kw_dprintf(fd, "%%%"); }, "%", 1},
      {"conversion before a cut one",
       [](int fd) { return kw_dprintf(fd, "%d%3", 9, "never read"); }, "9", 1},
  });
}

// A null format returns -1, which keeps it apart from an empty format, whose result is 0.
TEST(KwPrintf, NullFormatWritesNothing) {
  expect_cases({{"kw_dprintf", [](int fd) { return kw_dprintf(fd, nullptr); }, "", -1}});
  int count = 0;
  EXPECT_EQ(kwx_test::capture(1, [&] { count = kw_printf(nullptr); }), "");
  EXPECT_EQ(count, -1);
  EXPECT_EQ(kwx_test::capture(2, [&] { count = kw_eprintf(nullptr); }), "");
  EXPECT_EQ(count, -1);
}

int vdprintf_through(int fd, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  // Held in a variable because va_end has to run before the function returns.
  int written = kw_vdprintf(fd, format, ap);
  va_end(ap);
  return written;
}

TEST(KwVdprintf, TakesArgumentsFromTheCallersList) {
  expect_cases({
      {"mixed", [](int fd) { return vdprintf_through(fd, "%s:%d:%S", "k", 12, two_strings); },
       "k:12:a\nbc\n", 10},
      {"null format", [](int fd) { return vdprintf_through(fd, nullptr, 1); }, "", -1},
  });
}

// The caller's list is left where it was, so it can be handed on a second time.
int vdprintf_twice(int fd, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  int total = kw_vdprintf(fd, format, ap);
  // Passes the same ap with no new va_start or va_copy. Had the first call moved it, this one
  // would read beyond 4 and "x" instead of giving "4x," again.
  total += kw_vdprintf(fd, format, ap);
  va_end(ap);
  return total;
}

TEST(KwVdprintf, LeavesTheCallersListUnmoved) {
  EXPECT_EQ(capture([](int fd) { vdprintf_twice(fd, "%d%s,", 4, "x"); }), "4x,4x,");
}

TEST(KwPrintf, FrontEndsWriteToTheirDescriptors) {
  int count = 0;
  EXPECT_EQ(kwx_test::capture(1, [&] { count = kw_printf("out %d\n", 1); }), "out 1\n");
  EXPECT_EQ(count, 6);
  EXPECT_EQ(kwx_test::capture(2, [&] { count = kw_eprintf("err %s\n", "x"); }), "err x\n");
  EXPECT_EQ(count, 6);
}

// Compares the separate writes, not their sum, so output gathered in a buffer would fail even with
// the right bytes. The digits of 42 and the newlines from %S each go out alone, making eleven
// writes.
TEST(KwPrintf, OneWritePerByte) {
  std::vector<std::string> writes =
      kwx_test::capture_writes([](int fd) { kw_dprintf(fd, "a%db%s%S", 42, "cd", two_strings); });
  EXPECT_EQ(writes,
            (std::vector<std::string>{"a", "4", "2", "b", "c", "d", "a", "\n", "b", "c", "\n"}));
}

// No write to descriptor -1 can succeed, yet the count is that of the bytes produced: "abc" and
// "12" give 5. A caller cannot learn of a failed write from the result.
TEST(KwPrintf, CountsBytesEvenWhenTheDescriptorFails) {
  EXPECT_EQ(kw_dprintf(-1, "abc%d", 12), 5);
  EXPECT_EQ(kw_putchar_fd_p(-1, 'x'), 1);
  EXPECT_EQ(kw_putstr_fd_p(-1, "xyz"), 3);
}

TEST(KwIsarg, ConversionSet) {
  // Looping over a literal also visits its terminating 0 byte, so the terminator is required to
  // count as a conversion too.
  for (char c : "cspdiuxX%S") EXPECT_EQ(kw_isarg(c), 1) << "byte " << int(c);
  // 's' + 128 is 243, whose low seven bits are those of 's'; it must not match. The int{} casts
  // give the list a single element type.
  for (int c : {int{'y'}, int{'n'}, int{'-'}, int{'1'}, int{' '}, 's' + 128, -1})
    EXPECT_EQ(kw_isarg(c), 0) << c;
}

// The length runs from the percent sign through the conversion byte. Since the terminator is a
// conversion, "%12" has length 4: the sign, two digits and the 0 byte. A lone "%" is singled out
// with -1, and text that starts no directive gives 0.
TEST(KwSkipflag, LengthOfADirective) {
  struct {
    const char *at;
    int length;
  } cases[] = {
      {"%d", 2},  {"%12d rest", 4}, {"%%", 2},  {"%S", 2},  {"%12", 4}, {"%", -1},
      {"x%d", 0}, {"%y", 0},        {"%-d", 0}, {"%1y", 0}, {"", 0},
  };
  for (const auto &c : cases) EXPECT_EQ(kw_skipflag(c.at), c.length) << '"' << c.at << '"';
}

// The alphabet's length is the base and its bytes are the digits: 5 over "01" is "101", and 0 over
// "ab" is "a". Fewer than two bytes or a repeated byte gives -1. A negative number still gets its
// sign out before a bad alphabet is refused, but not before a null one. INT64_MIN has no positive
// counterpart in 64 signed bits; its 19 digits and sign count 20.
TEST(KwPrintfMembers, Numbers) {
  expect_cases({
      {"binary", [](int fd) { return kw_dprintul_base(fd, 5, "01"); }, "101", 3},
      {"zero", [](int fd) { return kw_dprintul_base(fd, 0, "ab"); }, "a", 1},
      {"largest unsigned",
       [](int fd) { return kw_dprintul_base(fd, UINT64_MAX, "0123456789abcdef"); },
       "ffffffffffffffff", 16},
      {"largest unsigned in binary", [](int fd) { return kw_dprintul_base(fd, UINT64_MAX, "01"); },
       std::string(64, '1'), 64},
      {"alphabet of one byte", [](int fd) { return kw_dprintul_base(fd, 5, "0"); }, "", -1},
      {"alphabet with a repeated byte", [](int fd) { return kw_dprintul_base(fd, 5, "0120"); }, "",
       -1},
      {"empty alphabet", [](int fd) { return kw_dprintul_base(fd, 5, ""); }, "", -1},
      {"null alphabet", [](int fd) { return kw_dprintul_base(fd, 5, nullptr); }, "", -1},
      {"most negative", [](int fd) { return kw_dprintl_base(fd, INT64_MIN, "0123456789"); },
       "-9223372036854775808", 20},
      {"signed positive", [](int fd) { return kw_dprintl_base(fd, 255, "0123456789ABCDEF"); }, "FF",
       2},
      {"negative with a bad alphabet writes its sign",
       [](int fd) { return kw_dprintl_base(fd, -1, "0"); }, "-", -1},
      {"positive with a bad alphabet", [](int fd) { return kw_dprintl_base(fd, 1, "00"); }, "", -1},
      {"negative with a null alphabet", [](int fd) { return kw_dprintl_base(fd, -1, nullptr); }, "",
       -1},
      {"unsigned decimal", [](int fd) { return kw_dprintul(fd, UINT64_MAX); },
       "18446744073709551615", 20},
      {"lower hexadecimal", [](int fd) { return kw_dprintx(fd, 0xabcdefu); }, "abcdef", 6},
      {"upper hexadecimal", [](int fd) { return kw_dprint_upperx(fd, 0xabcdefu); }, "ABCDEF", 6},
  });
}

int dprintflag_with(int fd, const char *flag, ...) {
  va_list ap;
  va_start(ap, flag);
  // Takes the address of the list, unlike kw_vdprintf, so the callee is able to move it for its
  // caller.
  int written = kw_dprintflag(fd, flag, &ap);
  va_end(ap);
  return written;
}

// One directive is handled and the text after it is left alone: "%4s tail" writes just "ab". The
// result separates text that is no directive, -1, from a terminator conversion that writes
// nothing, 0.
TEST(KwPrintfMembers, TextAndTables) {
  expect_cases({
      {"null pointer", [](int fd) { return kw_dprintptr(fd, nullptr); }, "(nil)", 5},
      {"pointer", [](int fd) { return kw_dprintptr(fd, reinterpret_cast<void *>(0xbeef)); },
       "0xbeef", 6},
      {"table", [](int fd) { return kw_dprintstrtab(fd, two_strings); }, "a\nbc\n", 5},
      {"empty table", [](int fd) { return kw_dprintstrtab(fd, no_strings); }, "", 0},
      {"null string", [](int fd) { return kw_putstr_fd_p(fd, nullptr); }, "(null)", 6},
      {"string", [](int fd) { return kw_putstr_fd_p(fd, "ab"); }, "ab", 2},
      {"byte", [](int fd) { return kw_putchar_fd_p(fd, 'z'); }, "z", 1},
      {"directive", [](int fd) { return dprintflag_with(fd, "%4s tail", "ab"); }, "ab", 2},
      {"no directive", [](int fd) { return dprintflag_with(fd, "%y"); }, "", -1},
      {"terminator conversion", [](int fd) { return dprintflag_with(fd, "%12"); }, "", 0},
  });
}

}  // namespace
