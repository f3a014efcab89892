// The line reader of libkwx (C ABI): one line per call, one stash per process.
#ifndef LIBKWX_GNL_GET_NEXT_LINE_H
#define LIBKWX_GNL_GET_NEXT_LINE_H

#ifdef __cplusplus
extern "C" {
#endif

// The next line of fd, "\n" included when it has one, as a new string; null at end of input.
// Null with errno ENOMEM when an allocation failed, with nothing lost: the next call gives
// the same line.
char *get_next_line(int fd);

#ifdef __cplusplus
}
#endif

#endif
