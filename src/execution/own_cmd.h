// The seven commands that run inside the shell.
#pragma once

#include <string_view>
#include <vector>

struct t_data;
struct t_cmd;
class t_output;

bool kw_is_own_cmd(std::string_view name);
// The seven names, in dispatch order.
std::vector<std::string_view> kw_own_cmd_names();
// Runs the built-in cmd names, writing its output to out: its result, or -1 when the shell must
// stop (exit, whose status is then in exit_code).
int kw_own_cmd(t_data &data, const t_cmd &cmd, t_output &out);
