#include "libkwx/libkw/libkw.h"

// Length of s; a null s counts as empty.
size_t kw_strlen(const char *s) {
  if (!s) return 0;
  size_t len = 0;
  while (s[len]) ++len;
  return len;
}

// First position of c in s, the terminator included.
char *kw_strchr(const char *s, int c) {
  char wanted = static_cast<char>(c);
  for (;; ++s) {
    if (*s == wanted) return const_cast<char *>(s);
    if (!*s) return nullptr;
  }
}

// Compares at most n bytes, as unsigned values.
int kw_strncmp(const char *s1, const char *s2, size_t n) {
  if (n == 0) return 0;
  size_t i = 0;
  while (i + 1 < n && s1[i] && s1[i] == s2[i]) ++i;
  return static_cast<unsigned char>(s1[i]) - static_cast<unsigned char>(s2[i]);
}

// First occurrence of little lying wholly within the first len bytes of big.
char *kw_strnstr(const char *big, const char *little, size_t len) {
  size_t little_len = kw_strlen(little);
  if (little_len == 0) return const_cast<char *>(big);
  for (size_t i = 0; big[i] && i + little_len <= len; ++i)
    if (kw_strncmp(big + i, little, little_len) == 0) return const_cast<char *>(big + i);
  return nullptr;
}
