// Turns a shaped line into the command records of a pipeline: words and redirections only.
// Nothing is opened, read or looked up here.
#pragma once

#include <string_view>
#include <vector>

#include "cmd/cmd.h"

// One record a piece between unquoted "|", in order.
std::vector<t_cmd> kw_cmds_parser(std::string_view line);
// The record of one piece: its words without quotes and its redirections, left to right.
t_cmd kw_cmd_parser(std::string_view piece);
