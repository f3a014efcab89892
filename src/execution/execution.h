// Runs the command records of data.cmds: built-ins in the shell, other commands as children.
#pragma once

struct t_data;

// 0 when the line was run (children may still run) or, after its message, given up because a
// pipe or a child could not be made; 1 when the shell must stop.
int kw_cmds_executor(t_data &data);
