// The first stage of a line: refuses what cannot be run, with status 2.
#pragma once

#include <string_view>

struct t_data;

// 0 when the line passes; 1 after the refusal's message, with exit_code set to 2.
int kw_syntax_verif(t_data &data, std::string_view str);
