// Character tests, strings, memory and unformatted writers of libkwx (C ABI).
#ifndef LIBKWX_LIBKW_LIBKW_H
#define LIBKWX_LIBKW_LIBKW_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

int kw_isdigit(int c);
int kw_isalnum(int c);

size_t kw_strlen(const char *s);
char *kw_strchr(const char *s, int c);
int kw_strncmp(const char *s1, const char *s2, size_t n);
// With len 4, "lo" is not found in "hello", since the match would end at byte 5.
char *kw_strnstr(const char *big, const char *little, size_t len);

int kw_atoi(const char *nptr);
char *kw_itoa(int n);

void *kw_calloc(size_t nmemb, size_t size);
char *kw_strdup(const char *s);
// From "hello", start 3 and len 10 give "lo" in a block of 3 bytes.
char *kw_substr(const char *s, unsigned int start, size_t len);
char *kw_strjoin(const char *s1, const char *s2);
// Splitting "::a:b:" at ':' gives "a", "b" and the closing null that kw_freer_tab stops at.
char **kw_split(const char *s, char c);

void kw_bzero(void *s, size_t n);
void *kw_memset(void *s, int c, size_t n);

void kw_putchar_fd(char c, int fd);
void kw_putstr_fd(const char *s, int fd);
void kw_putendl_fd(const char *s, int fd);

#ifdef __cplusplus
}
#endif

#endif
