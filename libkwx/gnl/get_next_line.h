// The line reader of libkwx (C ABI): one line per call, one stash per process.
#ifndef LIBKWX_GNL_GET_NEXT_LINE_H
#define LIBKWX_GNL_GET_NEXT_LINE_H

#ifdef __cplusplus
extern "C" {
#endif

char *get_next_line(int fd);

#ifdef __cplusplus
}
#endif

#endif
