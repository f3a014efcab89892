#include <stdlib.h>

#include "libkwx/libkw/libkw.h"

static void kw_copy(char *dest, const char *src, size_t n);

// A copy of s.
char *kw_strdup(const char *s) {
  size_t len = kw_strlen(s);
  char *copy = static_cast<char *>(kw_calloc(len + 1, 1));
  if (!copy) return nullptr;
  kw_copy(copy, s, len);
  return copy;
}

// At most len bytes of s from index start; empty when start lies at or past the end.
char *kw_substr(const char *s, unsigned int start, size_t len) {
  if (!s) return nullptr;
  size_t s_len = kw_strlen(s);
  size_t taken = 0;
  if (start < s_len) taken = s_len - start < len ? s_len - start : len;
  char *sub = static_cast<char *>(malloc(taken + 1));
  if (!sub) return nullptr;
  if (taken) kw_copy(sub, s + start, taken);
  sub[taken] = '\0';
  return sub;
}

// s1 followed by s2; null when either is null.
char *kw_strjoin(const char *s1, const char *s2) {
  if (!s1 || !s2) return nullptr;
  size_t len1 = kw_strlen(s1);
  size_t len2 = kw_strlen(s2);
  char *joined = static_cast<char *>(malloc(len1 + len2 + 1));
  if (!joined) return nullptr;
  kw_copy(joined, s1, len1);
  kw_copy(joined + len1, s2, len2);
  joined[len1 + len2] = '\0';
  return joined;
}

static void kw_copy(char *dest, const char *src, size_t n) {
  for (size_t i = 0; i < n; ++i) dest[i] = src[i];
}
