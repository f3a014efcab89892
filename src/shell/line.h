// The stages of one line, from the line as read to the status of what it ran.
#pragma once

#include <string_view>

#include "data/data.h"
#include "input/source.h"

// A line as the source gave it: run, dropped, or, lost, the end of the shell with status 1.
t_outcome kw_run_read_line(t_data &data, const t_command_line &line);
// Runs the stages over one line, stopping at the first that refuses it: stop_shell when the
// shell must stop. A failed allocation drops the line, not the shell, unless its here-documents
// cannot be found off a terminal.
t_outcome kw_vorn(t_data &data, std::string_view line);
