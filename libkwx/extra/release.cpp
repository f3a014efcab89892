#include <stdarg.h>
#include <stdlib.h>

#include "libkwx/extra/extra.h"

// Frees every string of a table, then the array.
void kw_freer_tab(char **tab) {
  if (!tab) return;
  for (char **entry = tab; *entry; ++entry) free(*entry);
  free(tab);
}

// Releases len string tables, in argument order.
void kw_freer_tab_ultimate(size_t len, ...) {
  va_list ap;
  va_start(ap, len);
  for (size_t i = 0; i < len; ++i) kw_freer_tab(va_arg(ap, char **));
  va_end(ap);
}

// Frees len pointers, in argument order.
void kw_freer_ultimate(size_t len, ...) {
  va_list ap;
  va_start(ap, len);
  for (size_t i = 0; i < len; ++i) free(va_arg(ap, void *));
  va_end(ap);
}

// Abandons a table under construction: frees its first len entries and the array.
void *kw_cancel(void **tab, size_t len) {
  if (!tab) return nullptr;
  for (size_t i = 0; i < len; ++i) free(tab[i]);
  free(tab);
  return nullptr;
}
