// Expansion of $ references: variables, $? and $$.
#pragma once

#include <string>
#include <string_view>

struct t_data;

// str with every reference outside single quotes replaced by its value.
std::string kw_env_filler(const t_data &data, std::string_view str);
