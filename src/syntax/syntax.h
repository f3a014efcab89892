// The first stage of a line: refuses what cannot be run, with status 2.
#pragma once

#include <string_view>

struct t_data;

enum class t_syntax { passes, refused };

// refused after the refusal's message, with exit_code set to 2.
t_syntax kw_syntax_verif(t_data &data, std::string_view str);
// Whether the line passes, without a word or a status: for a line that is dropped anyway.
bool kw_syntax_passes(std::string_view str);
