// The stages of one line, from the line as read to the status of what it ran.
#pragma once

#include <string_view>

#include "data/data.h"

// Runs the stages over one line, stopping at the first that refuses it: stop_shell when the
// shell must stop. A failed allocation drops the line, not the shell, unless its here-documents
// cannot be found off a terminal.
t_outcome kw_vorn(t_data &data, std::string_view line);
// A line that met a failed allocation while it was read: nothing of it runs, but when it passes
// the check, its documents are read and thrown away. stop_shell when they could not be found.
t_outcome kw_drop_read_line(t_data &data, std::string_view line);
