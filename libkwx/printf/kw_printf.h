// Formatted output of libkwx (C ABI): unbuffered, allocation-free, safe in signal handlers.
#ifndef LIBKWX_PRINTF_KW_PRINTF_H
#define LIBKWX_PRINTF_KW_PRINTF_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

int kw_printf(const char *format, ...);
int kw_dprintf(int fd, const char *format, ...);
int kw_eprintf(const char *format, ...);
int kw_vdprintf(int fd, const char *format, va_list ap);

// The members below the engine; the argument cursor travels as the address of one va_list.
int kw_isarg(int c);
int kw_skipflag(const char *str);
int kw_dprintflag(int fd, const char *flag, va_list *ap);
int kw_dprintarg(int fd, int arg, va_list *ap);
int kw_dprintul_base(int fd, uint64_t n, const char *base);
int kw_dprintl_base(int fd, int64_t n, const char *base);
int kw_dprintul(int fd, uint64_t n);
int kw_dprintx(int fd, unsigned int n);
int kw_dprint_upperx(int fd, unsigned int n);
int kw_dprintptr(int fd, void *ptr);
int kw_dprintstrtab(int fd, char **tab);

#ifdef KWX_OBJECT_BUILD
// The object build writes through the linking program's writers, descriptor first.
int kw_putchar_fd(int fd, char c);
int kw_putstr_fd(int fd, const char *str);
int kw_isdigit(int c);
size_t kw_strlen(const char *s);
#else
int kw_putchar_fd_p(int fd, char c);
int kw_putstr_fd_p(int fd, const char *str);
#endif

#ifdef __cplusplus
}
#endif

#endif
