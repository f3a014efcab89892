#include "libkwx/gnl/get_next_line.h"

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

// Each read asks for this many bytes, so the reader never takes much more than the line it
// gives: what follows stays in the stash for the next call, whatever descriptor it names.
static const size_t kw_read_size = 42;

// Bytes read but not yet given, held in one buffer that grows geometrically. scanned counts the
// bytes from start already known to hold no "\n", so no byte is searched twice.
typedef struct s_stash {
  char *data;
  size_t start;
  size_t end;
  size_t capacity;
  size_t scanned;
} t_stash;

static int kw_getline(t_stash *stash, int fd);
static ssize_t kw_getstash(t_stash *stash, int fd);
static char *kw_getreturn(t_stash *stash);
static ssize_t kw_find_newline(t_stash *stash);
static int kw_reserve(t_stash *stash, size_t extra);
static size_t kw_drop_nul(char *bytes, size_t n);
static void kw_stash_clear(t_stash *stash);

// The next line of the input, "\n" included when it has one; null at end of input with nothing
// held, and then the stash is empty. Null with errno ENOMEM when an allocation failed: every
// byte read stays in the stash, so a later call gives the same line.
char *get_next_line(int fd) {
  static t_stash stash;
  if (kw_find_newline(&stash) < 0) {
    const int gathered = kw_getline(&stash, fd);
    if (gathered == -1) return nullptr;
    if (gathered == 0 && stash.start == stash.end) {
      kw_stash_clear(&stash);
      return nullptr;
    }
  }
  return kw_getreturn(&stash);
}

// Reads until a chunk brings a "\n" or the input ends; a read error counts as the end of input,
// so a descriptor closed under the reader ends the gathering. 1 with a "\n" held, 0 at the end
// of input, -1 when out of memory.
static int kw_getline(t_stash *stash, int fd) {
  for (;;) {
    if (!kw_reserve(stash, kw_read_size)) return -1;
    if (kw_getstash(stash, fd) <= 0) return 0;
    if (kw_find_newline(stash) >= 0) return 1;
  }
}

// One read onto the end of the stash. A 0 byte of the input is dropped, and the bytes after it
// are kept. Gives the result of read.
static ssize_t kw_getstash(t_stash *stash, int fd) {
  ssize_t got = read(fd, stash->data + stash->end, kw_read_size);
  if (got > 0) stash->end += kw_drop_nul(stash->data + stash->end, static_cast<size_t>(got));
  return got;
}

// Takes the first line out of the stash: up to and including its first "\n", or all of it at
// the end of input. Null when the copy fails, and then the line stays in the stash.
static char *kw_getreturn(t_stash *stash) {
  ssize_t newline = kw_find_newline(stash);
  size_t len = newline >= 0 ? static_cast<size_t>(newline) + 1 : stash->end - stash->start;
  char *line = static_cast<char *>(malloc(len + 1));
  if (!line) return nullptr;
  memcpy(line, stash->data + stash->start, len);
  line[len] = '\0';
  stash->start += len;
  stash->scanned = 0;
  if (stash->start == stash->end) kw_stash_clear(stash);
  return line;
}

// Offset from start of the first "\n" held, or -1; searches only bytes not searched before.
static ssize_t kw_find_newline(t_stash *stash) {
  size_t held = stash->end - stash->start;
  if (stash->scanned < held) {
    const char *from = stash->data + stash->start;
    const void *hit = memchr(from + stash->scanned, '\n', held - stash->scanned);
    if (hit) {
      stash->scanned = static_cast<size_t>(static_cast<const char *>(hit) - from);
      return static_cast<ssize_t>(stash->scanned);
    }
  }
  stash->scanned = held;
  return -1;
}

// Room for extra more bytes: the bytes already given are dropped from the front first, and the
// buffer at least doubles when it must grow, so a line of n bytes costs O(n).
static int kw_reserve(t_stash *stash, size_t extra) {
  if (stash->end + extra <= stash->capacity) return 1;
  if (stash->start > 0) {
    memmove(stash->data, stash->data + stash->start, stash->end - stash->start);
    stash->end -= stash->start;
    stash->start = 0;
    if (stash->end + extra <= stash->capacity) return 1;
  }
  size_t capacity = stash->capacity ? stash->capacity * 2 : 2 * kw_read_size;
  if (capacity < stash->end + extra) capacity = stash->end + extra;
  char *grown = static_cast<char *>(realloc(stash->data, capacity));
  // The stash keeps its bytes: realloc leaves the old block as it was.
  if (!grown) return 0;
  stash->data = grown;
  stash->capacity = capacity;
  return 1;
}

// Squeezes the 0 bytes out of bytes[0, n); gives how many bytes remain.
static size_t kw_drop_nul(char *bytes, size_t n) {
  size_t kept = 0;
  for (size_t i = 0; i < n; ++i)
    if (bytes[i] != '\0') bytes[kept++] = bytes[i];
  return kept;
}

static void kw_stash_clear(t_stash *stash) {
  free(stash->data);
  *stash = t_stash{};
}
