// The formatted-output engine against snprintf for the conversions they share. From the input
// a format is built twice: for kw_dprintf with the ignored digits, text that only looks like a
// conversion and the string-table conversion, and for snprintf without the digits, with that
// text escaped and the table as the string of its lines. Bytes and counts must agree.
// Built with KWX_OBJECT_BUILD, it holds the units as the ten objects build them, where %S is
// no conversion but text.
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "libkwx/printf/kw_printf.h"

namespace {

// One argument of a conversion; kind tells which member is used.
struct t_arg {
  enum { integer, natural, string, pointer, table } kind;
  int i = 0;
  unsigned u = 0;
  const char *s = nullptr;
  void *p = nullptr;
  char **t = nullptr;
};

struct t_case {
  std::string kw_format;
  std::string c_format;
  std::vector<t_arg> args;
  bool lone_percent = false;  // the format ends in a '%' alone
};

t_case case_of(std::string_view bytes);
// Passes the arguments of c from k on, each with its own type, then compares.
template <class... A>
void call_with(const t_case &c, std::size_t k, A... args);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *bytes, std::size_t size) {
  const t_case c = case_of(fuzz::text_of(bytes, size));
  call_with(c, 0);
  return 0;
}

namespace {

// The string tables a %S may print, and their lines as one string for snprintf.
char kA[] = "a", kBc[] = "bc", kEmpty[] = "", kSpaced[] = "x y";
char *kNoLines[] = {nullptr};
char *kTwoLines[] = {kA, kBc, nullptr};
char *kBlankLine[] = {kEmpty, kSpaced, nullptr};
char **const kTables[] = {kNoLines, kTwoLines, kBlankLine};
const char *const kTableTexts[] = {"", "a\nbc\n", "\nx y\n"};

const char *const kStrings[] = {"", "vorn", "a b\tc", "%d%s", nullptr};

constexpr std::size_t kMostArgs = 4;

#ifdef KWX_OBJECT_BUILD
constexpr char kConversions[] = "cspdiuxX%";
#else
constexpr char kConversions[] = "cspdiuxXS%";
#endif

// Reads the input from the front; past its end every byte is 0.
class t_input {
 public:
  explicit t_input(std::string_view bytes) : bytes_(bytes) {}
  bool done() const { return at_ >= bytes_.size(); }
  std::uint8_t byte() { return done() ? 0 : static_cast<std::uint8_t>(bytes_[at_++]); }
  std::uint64_t word(int n) {
    std::uint64_t value = 0;
    for (int i = 0; i < n; ++i) value = value << 8 | byte();
    return value;
  }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

// Nothing the formats build may hold a '%' or end the format early.
char plain(std::uint8_t c) {
  return c == '%' || c == '\0' ? '#' : static_cast<char>(c);
}

std::string digits(t_input &in) {
  std::string text;
  for (int n = in.byte() % 4; n > 0; --n) text += static_cast<char>('0' + in.byte() % 10);
  return text;
}

void add_text(t_input &in, t_case &c) {
  for (int n = in.byte() % 16; n > 0; --n) {
    const char byte = plain(in.byte());
    c.kw_format += byte;
    c.c_format += byte;
  }
}

// A '%' with digits before a character that is no conversion: written as it stands.
void add_fake_conversion(t_input &in, t_case &c) {
  std::string text = "%" + digits(in);
  char next = plain(in.byte());
  if (std::strchr(kConversions, next) != nullptr || (next >= '0' && next <= '9')) next = 'y';
  text += next;
  c.kw_format += text;
  c.c_format += "%" + text;
}

void add_conversion(t_input &in, t_case &c) {
  const char conversion = kConversions[in.byte() % (sizeof kConversions - 1)];
  c.kw_format += "%" + digits(in) + conversion;
  if (conversion == '%' || c.args.size() == kMostArgs) {
    if (conversion != '%') c.kw_format.back() = '%';
    c.c_format += "%%";
    return;
  }
  c.c_format += conversion == 'S' ? std::string("%s") : std::string("%") + conversion;
  t_arg arg;
  switch (conversion) {
    case 'c':
    case 'd':
    case 'i':
      arg.kind = t_arg::integer;
      arg.i = static_cast<int>(in.word(4));
      break;
    case 'u':
    case 'x':
    case 'X':
      arg.kind = t_arg::natural;
      arg.u = static_cast<unsigned>(in.word(4));
      break;
    case 's':
      arg.kind = t_arg::string;
      arg.s = kStrings[in.byte() % std::size(kStrings)];
      break;
    case 'p':
      arg.kind = t_arg::pointer;
      arg.p = reinterpret_cast<void *>(static_cast<std::uintptr_t>(in.word(in.byte() % 9)));
      break;
    default:
      arg.kind = t_arg::table;
      arg.t = kTables[in.byte() % std::size(kTables)];
  }
  c.args.push_back(arg);
}

// A format ending in '%' and digits, or in a '%' alone, writes nothing for that end.
void add_cut_end(t_input &in, t_case &c) {
  const std::string end = "%" + digits(in);
  c.kw_format += end;
  c.lone_percent = end.size() == 1;
}

t_case case_of(std::string_view bytes) {
  t_input in(bytes);
  t_case c;
  while (!in.done()) {
    switch (in.byte() % 8) {
      case 0:
        add_fake_conversion(in, c);
        break;
      case 1:
      case 2:
      case 3:
        add_conversion(in, c);
        break;
      case 4:
        add_cut_end(in, c);
        return c;
      default:
        add_text(in, c);
    }
  }
  return c;
}

// What snprintf is given for an argument: the same, but a table's lines for a table.
template <class T>
T c_argument(T value) {
  return value;
}
const char *c_argument(char **table) {
  for (std::size_t i = 0; i < std::size(kTables); ++i)
    if (kTables[i] == table) return kTableTexts[i];
  return nullptr;
}

std::string written_by_kw(const t_case &c, int &count, auto... args) {
  static const int file = memfd_create("printf", MFD_CLOEXEC);
  ftruncate(file, 0);
  lseek(file, 0, SEEK_SET);
  count = kw_dprintf(file, c.kw_format.c_str(), args...);
  std::string bytes;
  char chunk[4096];
  ssize_t got;
  while ((got = pread(file, chunk, sizeof chunk, static_cast<off_t>(bytes.size()))) > 0)
    bytes.append(chunk, static_cast<std::size_t>(got));
  return bytes;
}

// The trailing 0 is an argument no conversion takes: snprintf always gets one.
template <class... A>
void compare(const t_case &c, A... args) {
  int count = 0;
  const std::string written = written_by_kw(c, count, args...);
  const int length = std::snprintf(nullptr, 0, c.c_format.c_str(), c_argument(args)..., 0);
  std::string expected(static_cast<std::size_t>(length) + 1, '\0');
  std::snprintf(expected.data(), expected.size(), c.c_format.c_str(), c_argument(args)..., 0);
  expected.pop_back();
  fuzz::check(written == expected, "the bytes are those of snprintf");
  fuzz::check(count == length || (c.lone_percent && count == -1), "the count is that of snprintf");
}

template <class... A>
void call_with(const t_case &c, std::size_t k, A... args) {
  if (k == c.args.size()) return compare(c, args...);
  if constexpr (sizeof...(A) < kMostArgs) {
    const t_arg &arg = c.args[k];
    switch (arg.kind) {
      case t_arg::integer:
        return call_with(c, k + 1, args..., arg.i);
      case t_arg::natural:
        return call_with(c, k + 1, args..., arg.u);
      case t_arg::string:
        return call_with(c, k + 1, args..., arg.s);
      case t_arg::pointer:
        return call_with(c, k + 1, args..., arg.p);
      case t_arg::table:
        return call_with(c, k + 1, args..., arg.t);
    }
  }
}

}  // namespace
