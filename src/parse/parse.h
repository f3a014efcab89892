// Turns a shaped line into the command records of data.cmds.
#pragma once

#include <string_view>

struct t_data;

// 0 when every piece was handled (a failed redirection drops only its command); 1 when the
// line is refused, with the pieces after the refused one left as they are.
int kw_cmds_parser(t_data &data, std::string_view line);
