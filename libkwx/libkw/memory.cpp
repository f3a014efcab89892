#include <stdlib.h>

#include "libkwx/libkw/libkw.h"

// A zeroed block of nmemb * size bytes; refused before allocating when the product overflows.
void *kw_calloc(size_t nmemb, size_t size) {
  if (nmemb != 0 && (nmemb * size) / nmemb != size) return nullptr;
  void *block = malloc(nmemb * size);
  if (!block) return nullptr;
  kw_bzero(block, nmemb * size);
  return block;
}

void kw_bzero(void *s, size_t n) {
  kw_memset(s, 0, n);
}

void *kw_memset(void *s, int c, size_t n) {
  unsigned char *bytes = static_cast<unsigned char *>(s);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<unsigned char>(c);
  return s;
}
