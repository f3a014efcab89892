// Runs the command records of data.line.cmds: built-ins in the shell, other commands as children.
#pragma once

#include "data/data.h"

// next_line when the line was run (children may still run) or, after its message, given up
// because a pipe or a child could not be made; stop_shell when the shell must stop.
t_outcome kw_cmds_executor(t_data &data);
