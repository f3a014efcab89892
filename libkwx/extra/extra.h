// Further string functions and the release helpers of libkwx (C ABI).
#ifndef LIBKWX_EXTRA_EXTRA_H
#define LIBKWX_EXTRA_EXTRA_H

#include <stddef.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

int kw_is_in(const char *str, char c);
ssize_t kw_strchri(const char *str, char c);
int kw_strcmp(const char *s1, const char *s2);
// A null argument counts as empty, so a growing string may start as null; two nulls give a new
// empty string.
char *kw_strfjoin(char *s1, char *s2);
char *kw_strmerger(size_t arg_len, ...);
char *kw_strndup(const char *src, size_t n);

void kw_freer_tab(char **tab);
void kw_freer_tab_ultimate(size_t len, ...);
void kw_freer_ultimate(size_t len, ...);
// Gives null whatever happens, so a failing builder can release and return in one statement.
void *kw_cancel(void **tab, size_t len);

#ifdef __cplusplus
}
#endif

#endif
