#include "libkwx/printf/kw_writer.h"

static size_t kw_base_size(const char *base);
static int kw_isdup(const char *base);
static int kw_str_size(uint64_t n, size_t size);
static void kw_write_digits(int fd, uint64_t n, const char *base, size_t size);

// Writes n in the base whose digits base lists, most significant first; gives the digit count,
// or -1 without writing when base is null, shorter than 2 bytes or repeats a digit.
int kw_dprintul_base(int fd, uint64_t n, const char *base) {
  if (!base) return -1;
  size_t size = kw_base_size(base);
  if (size == 0) return -1;
  kw_write_digits(fd, n, base, size);
  return kw_str_size(n, size) - 1;
}

// Length of a valid alphabet, 0 for an invalid one.
static size_t kw_base_size(const char *base) {
  size_t size = kw_strlen(base);
  if (size < 2 || kw_isdup(base)) return 0;
  return size;
}

// Does any byte of base occur again later in it?
static int kw_isdup(const char *base) {
  for (const char *digit = base; *digit; ++digit)
    for (const char *later = digit + 1; *later; ++later)
      if (*later == *digit) return 1;
  return 0;
}

// Number of digits of n in the base, plus one.
static int kw_str_size(uint64_t n, size_t size) {
  int digits = 1;
  while (n >= size) {
    n /= size;
    ++digits;
  }
  return digits + 1;
}

// One level of recursion per digit, at most 64 (base 2).
static void kw_write_digits(int fd, uint64_t n, const char *base, size_t size) {
  if (n >= size) kw_write_digits(fd, n / size, base, size);
  kw_write_char(fd, base[n % size]);
}
