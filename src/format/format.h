// Shapes a checked line: operators as words, single spaces, no trailing space; then expands it.
#pragma once

#include <string>
#include <string_view>

struct t_data;

std::string kw_formater(const t_data &data, std::string_view str);
