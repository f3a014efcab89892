// Shapes a checked line: operators as words, single spaces, no trailing space; then expands it.
#pragma once

#include <string>
#include <string_view>

#include "utils/shaped_words.h"

struct t_data;

std::string kw_formater(const t_data &data, std::string_view str);

// Shapes str as kw_formater does, without expanding it and without holding the result: for a
// line whose shaped copy finds no memory.
void kw_shape_into(std::string_view str, t_shaped_words &out);
