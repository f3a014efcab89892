#include <stdlib.h>

#include "libkwx/extra/extra.h"
#include "libkwx/libkw/libkw.h"

static size_t kw_seglen(const char *s, char c);
static char **kw_segsplitter(char **tab, const char *s, char c, size_t count);

// The maximal runs of s without c, as a string table; no empty entries.
char **kw_split(const char *s, char c) {
  if (!s) return nullptr;
  size_t count = kw_seglen(s, c);
  char **tab = static_cast<char **>(malloc((count + 1) * sizeof(char *)));
  if (!tab) return nullptr;
  tab[count] = nullptr;
  return kw_segsplitter(tab, s, c, count);
}

// Number of segments of s between separators.
static size_t kw_seglen(const char *s, char c) {
  size_t count = 0;
  while (*s) {
    while (*s && *s == c) ++s;
    if (*s) ++count;
    while (*s && *s != c) ++s;
  }
  return count;
}

// Fills the count entries of tab; on a failed copy releases what was made.
static char **kw_segsplitter(char **tab, const char *s, char c, size_t count) {
  size_t p = 0;
  for (size_t i = 0; i < count; ++i) {
    while (s[p] && s[p] == c) ++p;
    size_t start = p;
    while (s[p] && s[p] != c) ++p;
    tab[i] = kw_substr(s, static_cast<unsigned int>(start), p - start);
    if (!tab[i]) return static_cast<char **>(kw_cancel(reinterpret_cast<void **>(tab), i));
  }
  return tab;
}
