// Starting one external command as a child process.
#pragma once

struct t_data;
struct t_cmd;

// Starts cmd unless it has no program (no words, or dropped: its pid then stays 0); sets its
// pid and the line's last child. 0, or the error number when the child could not be created: EINTR
// when a key has dropped the line.
int kw_executor(t_data &data, t_cmd &cmd);
