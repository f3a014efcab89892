// The shell's own waits for another process, which Ctrl-C ends as it ends a running program.
#pragma once

#include <sys/types.h>

#include <string_view>

// open(2) for a redirection's file, which may wait (a FIFO whose other end nobody holds): Ctrl-C
// ends the wait, and then -1 with errno EINTR is given, also when the open had just succeeded.
// Ctrl-\ leaves it waiting.
int kw_open_interruptible(const char *path, int flags, mode_t mode);
// kw_write_all to a descriptor of the line's own, which may wait (a FIFO whose reader does not
// read): Ctrl-C ends the wait in the same way, and false with errno EINTR is given, also when
// the write had just been done. The descriptor is left non-blocking then.
bool kw_write_interruptible(int fd, std::string_view bytes);

// Ctrl-C: ends the wait under way, if any; whether there was one.
bool kw_interrupt_wait();
// Whether the shell itself waits.
bool kw_shell_waits();
