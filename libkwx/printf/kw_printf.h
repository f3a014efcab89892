// Formatted output of libkwx (C ABI): unbuffered, allocation-free, safe in signal handlers.
// The grammar is a small part of printf's (see libkwx(3)); the format attribute lets the compiler
// check each call's arguments against its conversions.
#ifndef LIBKWX_PRINTF_KW_PRINTF_H
#define LIBKWX_PRINTF_KW_PRINTF_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__) || defined(__clang__)
#define KWX_PRINTF_FORMAT(format_index, first_argument) \
  __attribute__((format(printf, format_index, first_argument)))
#else
#define KWX_PRINTF_FORMAT(format_index, first_argument)
#endif

#ifdef __cplusplus
extern "C" {
#endif

int kw_printf(const char *format, ...) KWX_PRINTF_FORMAT(1, 2);
int kw_dprintf(int fd, const char *format, ...) KWX_PRINTF_FORMAT(2, 3);
int kw_eprintf(const char *format, ...) KWX_PRINTF_FORMAT(1, 2);
int kw_vdprintf(int fd, const char *format, va_list ap) KWX_PRINTF_FORMAT(2, 0);

// The members below the engine; the argument cursor travels as the address of one va_list.
int kw_isarg(int c);
int kw_skipflag(const char *str);
int kw_dprintflag(int fd, const char *flag, va_list *ap);
int kw_dprintarg(int fd, int arg, va_list *ap);
int kw_dprintul_base(int fd, uint64_t n, const char *base);
int kw_dprintl_base(int fd, int64_t n, const char *base);
int kw_dprintul(int fd, uint64_t n);
int kw_dprint_upperx(int fd, unsigned int n);
int kw_dprintptr(int fd, void *ptr);

#ifdef KWX_OBJECT_BUILD
// A program linked with the ten objects alone supplies these five: the byte and string writers
// the objects write through (descriptor first, giving the bytes written), the two helpers of the
// string functions, and the lowercase hexadecimal writer. The front ends above are not among the
// objects either: a program that calls them defines them over kw_vdprintf.
int kw_putchar_fd(int fd, char c);
int kw_putstr_fd(int fd, const char *str);
int kw_isdigit(int c);
size_t kw_strlen(const char *s);
int kw_dprintx(int fd, unsigned int n);
#else
int kw_dprintx(int fd, unsigned int n);
int kw_dprintstrtab(int fd, char **tab);
int kw_putchar_fd_p(int fd, char c);
int kw_putstr_fd_p(int fd, const char *str);
#endif

#ifdef __cplusplus
}
#endif

#endif
