/* Links the ten formatted-output objects into a plain C program. It supplies what the objects
 * leave to their linking program, records every byte that passes through its writers, and checks
 * the objects' counts, bytes and failure values. Each failed check is reported on standard
 * error; the exit status is 1 when any failed. */
#define KWX_OBJECT_BUILD
#include <limits.h>
#include <stdio.h>
#include <string.h>

#include "../../libkwx/printf/kw_printf.h"
#include "object_support.h"

/* Byte i of the output being checked is recorded[i], and recorded_fds[i] is the descriptor it was
   sent to. recorded_len counts on past 256 while the arrays stop filling, so an output that is too
   long still shows up as a wrong length instead of passing on its first 256 bytes. */
static char recorded[256];
static int recorded_fds[256];
static size_t recorded_len;
static int failed;

/* The writers the objects call: descriptor first, giving their counts. Nothing is written
 * anywhere; every byte is kept for the checks. */
int kw_putchar_fd(int fd, char c) {
  if (recorded_len < sizeof recorded) {
    recorded[recorded_len] = c;
    recorded_fds[recorded_len] = fd;
  }
  recorded_len++;
  return 1;
}

int kw_dprintf(int fd, const char *format, ...) {
  va_list ap;
  int written;
  /* The three variadic writers differ only in the descriptor they hand on; here the caller names
     it. A null format is passed through untouched, so the -1 that check_failures expects has to
     come from kw_vdprintf. */
  va_start(ap, format);
  written = kw_vdprintf(fd, format, ap);
  va_end(ap);
  return written;
}

int kw_printf(const char *format, ...) {
  va_list ap;
  int written;
  va_start(ap, format);
  written = kw_vdprintf(1, format, ap);
  va_end(ap);
  return written;
}

int kw_eprintf(const char *format, ...) {
  va_list ap;
  int written;
  va_start(ap, format);
  written = kw_vdprintf(2, format, ap);
  va_end(ap);
  return written;
}

/* The members that take the argument cursor, called with one of this program's lists. */
static int dprintarg_with(int fd, int arg, ...) {
  va_list ap;
  int written;
  va_start(ap, arg);
  /* The callee gets the list's address, so what it takes from the list advances ap itself; va_end
     still belongs to this function, which started the list. */
  written = kw_dprintarg(fd, arg, &ap);
  va_end(ap);
  return written;
}

static int dprintflag_with(int fd, const char *flag, ...) {
  va_list ap;
  int written;
  va_start(ap, flag);
  written = kw_dprintflag(fd, flag, &ap);
  va_end(ap);
  return written;
}

static void print_bytes(const char *bytes, size_t len) {
  size_t i;
  fputc('"', stderr);
  for (i = 0; i < len; i++) {
    /* Without the cast a byte from 0x80 up would be negative where char is signed, and %02x would
       print it as ffffff80 instead of 80. */
    unsigned char c = (unsigned char)bytes[i];
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\')
      fputc(c, stderr);
    else
      fprintf(stderr, "\\x%02x", c);
  }
  fputc('"', stderr);
}

static void fail(const char *label) {
  /* Not cleared again, so a later success cannot hide a failure. The line is left open here: the
     caller adds what went wrong and ends it. */
  failed = 1;
  fprintf(stderr, "FAILED %s:", label);
}

/* Compares a call's count and the bytes it wrote, all to fd, with what is expected. */
static void check(const char *label, int count, int want_count, const char *want, size_t want_len,
                  int fd) {
  size_t i;
  if (count != want_count) {
    fail(label);
    fprintf(stderr, " count %d, expected %d\n", count, want_count);
  }
  /* Equal lengths come first, so memcmp looks only at bytes recorded by this call. It also
     compares 0 bytes, where a string comparison would stop: the "%c" case with 0 expects one such
     byte. */
  if (recorded_len != want_len || memcmp(recorded, want, want_len) != 0) {
    fail(label);
    fputs(" wrote ", stderr);
    print_bytes(recorded, recorded_len < sizeof recorded ? recorded_len : sizeof recorded);
    fputs(", expected ", stderr);
    print_bytes(want, want_len);
    fputc('\n', stderr);
  }
  for (i = 0; i < recorded_len && i < sizeof recorded; i++) {
    if (recorded_fds[i] != fd) {
      fail(label);
      fprintf(stderr, " byte %zu went to descriptor %d, expected %d\n", i, recorded_fds[i], fd);
      break;
    }
  }
  /* Forgets the recorded bytes, so the next check starts from an empty record; without it, each
     output would be added to the one before. */
  recorded_len = 0;
}

/* Runs call and checks it; want is a string literal, which may hold 0 bytes. */
#define CHECK(label, call, want_count, want, fd)                  \
  do {                                                            \
    int count_ = (call);                                          \
    check(label, count_, want_count, want, sizeof(want) - 1, fd); \
  } while (0)

static void check_value(const char *label, int got, int want) {
  if (got != want) {
    fail(label);
    fprintf(stderr, " gave %d, expected %d\n", got, want);
  }
}

static void check_conversions(void) {
  CHECK("d and i", kw_printf("%d|%i", INT_MIN, 0), 13, "-2147483648|0", 1);
  CHECK("d of the largest int", kw_printf("%d", INT_MAX), 10, "2147483647", 1);
  /* -1 read as unsigned is 4294967295, ten digits. Descriptor 5 need not be open, since
     kw_putchar_fd here only notes the number. */
  CHECK("u", kw_dprintf(5, "%u", -1), 10, "4294967295", 5);
  CHECK("x and X", kw_eprintf("%x %X", 255, 255), 5, "ff FF", 2);
  CHECK("zero", kw_printf("%d%i%u%x%X", 0, 0, 0u, 0u, 0u), 5, "00000", 1);
  CHECK("p of null", kw_printf("%p", (void *)0), 5, "(nil)", 1);
  CHECK("p", kw_printf("%p", (void *)0x1000), 6, "0x1000", 1);
  CHECK("s of null", kw_printf("%s", (char *)0), 6, "(null)", 1);
  CHECK("s", kw_printf("<%s>", "text"), 6, "<text>", 1);
  CHECK("c of a 0 byte", kw_printf("%c", 0), 1, "\0", 1);
  /* Only the low byte counts: 0x141 is narrowed to 0x41, the letter A. */
  CHECK("c narrows", kw_printf("%c", 0x141), 1, "A", 1);
  CHECK("percent", kw_printf("100%%"), 4, "100%", 1);
  CHECK("percent with digits", kw_printf("%7%"), 1, "%", 1);
  CHECK("arguments in order", kw_dprintf(7, "%s=%d%c%x", "n", -5, '!', 16u), 7, "n=-5!10", 7);
}

static void check_text(void) {
  CHECK("digits ignored", kw_printf("%5d|", 7), 2, "7|", 1);
  CHECK("unknown conversion", kw_printf("%y"), 2, "%y", 1);
  /* The one argument shows that %-5d takes none: its four bytes go out as text and %s then gets
     "x", five bytes in all. */
  CHECK("flag takes no argument", kw_printf("%-5d%s", "x"), 5, "%-5dx", 1);
  CHECK("length modifier", kw_printf("%ld%s", "x"), 4, "%ldx", 1);
  CHECK("S is text", kw_printf("%S"), 2, "%S", 1);
  CHECK("S takes no argument", kw_printf("%S%d", 7), 3, "%S7", 1);
  CHECK("S with digits", kw_printf("%3S"), 3, "%3S", 1);
  CHECK("trailing digits", kw_printf("abc%12"), 3, "abc", 1);
  CHECK("lone trailing percent", kw_printf("abc%"), 3, "abc", 1);
  CHECK("only a percent", kw_printf("%"), 0, "", 1);
  CHECK("escaped then lone percent", kw_printf("%%%"), 1, "%", 1);
  CHECK("empty format", kw_printf(""), 0, "", 1);
}

static void check_failures(void) {
  CHECK("null format to printf", kw_printf((const char *)0), -1, "", 1);
  CHECK("null format to dprintf", kw_dprintf(4, (const char *)0), -1, "", 4);
  CHECK("null format to eprintf", kw_eprintf((const char *)0), -1, "", 2);
  CHECK("alphabet of one byte", kw_dprintul_base(1, 5, "0"), -1, "", 1);
  CHECK("alphabet with a repeat", kw_dprintul_base(1, 5, "0120"), -1, "", 1);
  CHECK("null alphabet", kw_dprintul_base(1, 5, (const char *)0), -1, "", 1);
  /* The minus sign goes out before the one-byte alphabet is refused, so one byte is recorded
     although the result is -1. With a null alphabet nothing is written at all. */
  CHECK("signed, bad alphabet", kw_dprintl_base(1, -1, "0"), -1, "-", 1);
  CHECK("signed, null alphabet", kw_dprintl_base(1, -1, (const char *)0), -1, "", 1);
  CHECK("unknown flag", dprintflag_with(1, "%y"), -1, "", 1);
}

static void check_members(void) {
  char table_entry[] = "a";
  char *table[2];
  table[0] = table_entry;
  table[1] = (char *)0;
  CHECK("binary", kw_dprintul_base(3, 5, "01"), 3, "101", 3);
  CHECK("most negative", kw_dprintl_base(1, INT64_MIN, "0123456789"), 20, "-9223372036854775808",
        1);
  CHECK("unsigned decimal", kw_dprintul(1, UINT64_MAX), 20, "18446744073709551615", 1);
  CHECK("upper hexadecimal", kw_dprint_upperx(1, 0xabcu), 3, "ABC", 1);
  CHECK("pointer", kw_dprintptr(1, (void *)0xbeef), 6, "0xbeef", 1);
  CHECK("null pointer", kw_dprintptr(1, (void *)0), 5, "(nil)", 1);
  CHECK("arg s", dprintarg_with(1, 's', "ab"), 2, "ab", 1);
  CHECK("arg terminator", dprintarg_with(1, 0), 0, "", 1);
  CHECK("arg has no table case", dprintarg_with(1, 'S', table), 0, "", 1);
  CHECK("flag with digits", dprintflag_with(1, "%4s tail", "ab"), 2, "ab", 1);
  check_value("isarg S", kw_isarg('S'), 0);
  check_value("isarg terminator", kw_isarg(0), 1);
  check_value("isarg X", kw_isarg('X'), 1);
  check_value("isarg y", kw_isarg('y'), 0);
  check_value("skipflag S", kw_skipflag("%S"), 0);
  check_value("skipflag digits", kw_skipflag("%12d"), 4);
  /* "%12" gives 4 as "%12d" does: the percent, two digits and the ending 0 byte, which kw_isarg
     also accepts. A percent with nothing after it gives -1, and text that does not start with a
     percent gives 0. */
  check_value("skipflag cut", kw_skipflag("%12"), 4);
  check_value("skipflag lone", kw_skipflag("%"), -1);
  check_value("skipflag text", kw_skipflag("x%d"), 0);
}

int main(void) {
  check_conversions();
  check_text();
  check_failures();
  check_members();
  return failed;
}
