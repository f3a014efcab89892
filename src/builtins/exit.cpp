#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "builtins/builtins.h"
#include "builtins/space.h"
#include "output/output.h"

namespace {

struct t_number {
  int check;  // as kw_atoi_check gives it
  std::int64_t value;
};

t_number read_number(std::string_view word);
int error(int err, std::string_view reason, std::optional<std::string_view> problem);
void kw_say_exit(bool prompts);

constexpr std::string_view kNotNumeric = "numeric argument required";

}  // namespace

int kw_exit(std::span<const std::string> args, bool prompts) {
  if (args.empty()) {
    kw_say_exit(prompts);
    return 0;
  }
  t_number number = read_number(args[0]);
  if (number.check == 1) return error(1, kNotNumeric, args[0]);
  if (args.size() > 1) return error(1, "too many arguments", std::nullopt);
  if (number.check == 2) return error(2, kNotNumeric, args[0]);
  kw_say_exit(prompts);
  return static_cast<int>((number.value % 256 + 256) % 256);
}

int kw_atoi_check(std::string_view nptr) {
  return read_number(nptr).check;
}

namespace {

// White space, one optional sign, decimal digits and nothing after them. The magnitude is
// bounded by that of an int, so the accumulation stops long before it could overflow.
t_number read_number(std::string_view word) {
  word = skip_leading_space(word);
  std::size_t at = 0;
  bool negative = false;
  bool signed_word = at < word.size() && (word[at] == '+' || word[at] == '-');
  if (signed_word) negative = word[at++] == '-';
  const std::int64_t bound = negative ? 2147483648 : 2147483647;
  std::int64_t magnitude = 0;
  std::size_t first_digit = at;
  for (; at < word.size() && word[at] >= '0' && word[at] <= '9'; ++at) {
    magnitude = magnitude * 10 + (word[at] - '0');
    if (magnitude > bound) return {2, 0};
  }
  if (at < word.size()) return {1, 0};
  if (signed_word && at == first_digit) return {1, 0};
  return {0, negative ? -magnitude : magnitude};
}

// A person is told the shell ends; a command string's caller sees only the program's output.
void kw_say_exit(bool prompts) {
  if (prompts) kw_write_all(1, "exit\n");
}

// The message has no newline: what the terminal shows next follows on the same line.
int error(int err, std::string_view reason, std::optional<std::string_view> problem) {
  std::string message = "vorn: exit ";
  if (problem) {
    message.append(*problem);
    message.append(": ");
  }
  message.append(reason);
  kw_write_all(2, message);
  return err;
}

}  // namespace
