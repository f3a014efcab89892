// The seven commands that run inside the shell.
#pragma once

#include <string_view>
#include <vector>

#include "data/data.h"

struct t_cmd;
class t_output;

bool kw_is_own_cmd(std::string_view name);
// The seven names, in dispatch order.
std::vector<std::string_view> kw_own_cmd_names();
// Runs the built-in cmd names, writing its output to out. A built-in leaves the status as it
// was; exit sets it, and stops the shell.
t_outcome kw_own_cmd(t_data &data, const t_cmd &cmd, t_output &out);
