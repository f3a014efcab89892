#include <stdarg.h>
#include <stdlib.h>

#include "libkwx/extra/extra.h"
#include "libkwx/libkw/libkw.h"

static char *kw_append(char *dest, const char *src);

// Does c occur in str before its terminator?
int kw_is_in(const char *str, char c) {
  return kw_strchri(str, c) != -1;
}

// Index of c in str before its terminator, -1 when absent or when str is null.
ssize_t kw_strchri(const char *str, char c) {
  if (!str || c == '\0') return -1;
  for (ssize_t i = 0; str[i]; ++i)
    if (str[i] == c) return i;
  return -1;
}

// Compares bytes as signed values, so bytes from 0x80 sort before ASCII: the environment store
// keeps its variables in this order.
int kw_strcmp(const char *s1, const char *s2) {
  size_t i = 0;
  while (s1[i] && s1[i] == s2[i]) ++i;
  return static_cast<signed char>(s1[i]) - static_cast<signed char>(s2[i]);
}

// Joins two heap strings and frees them, but only on success: on failure the caller keeps both.
char *kw_strfjoin(char *s1, char *s2) {
  char *joined = static_cast<char *>(kw_calloc(kw_strlen(s1) + kw_strlen(s2) + 1, 1));
  if (!joined) return nullptr;
  char *end = joined;
  if (s1) end = kw_append(end, s1);
  if (s2) kw_append(end, s2);
  free(s1);
  free(s2);
  return joined;
}

// Concatenation of arg_len strings, sized once; null when any of them is null.
char *kw_strmerger(size_t arg_len, ...) {
  va_list ap;
  va_start(ap, arg_len);
  size_t total = 0;
  int has_null = 0;
  for (size_t i = 0; i < arg_len; ++i) {
    const char *part = va_arg(ap, const char *);
    if (!part) has_null = 1;
    total += kw_strlen(part);
  }
  va_end(ap);
  if (has_null) return nullptr;
  char *merged = static_cast<char *>(malloc(total + 1));
  if (!merged) return nullptr;
  va_start(ap, arg_len);
  char *end = merged;
  for (size_t i = 0; i < arg_len; ++i) end = kw_append(end, va_arg(ap, const char *));
  va_end(ap);
  *end = '\0';
  return merged;
}

// A copy of at most n bytes of src; an empty src gives null, not an empty string. The block is
// sized by what is copied, not by n, so that a large n (SIZE_MAX: "the rest") cannot wrap.
char *kw_strndup(const char *src, size_t n) {
  if (!*src) return nullptr;
  size_t len = 0;
  while (len < n && src[len]) ++len;
  char *copy = static_cast<char *>(kw_calloc(len + 1, 1));
  if (!copy) return nullptr;
  for (size_t i = 0; i < len; ++i) copy[i] = src[i];
  return copy;
}

// Copies src to dest without its terminator; gives the end of the copy.
static char *kw_append(char *dest, const char *src) {
  while (*src) *dest++ = *src++;
  return dest;
}
