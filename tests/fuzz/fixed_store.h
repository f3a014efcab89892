// The small store the expanding targets run with: values that bring in quotes, operators,
// spaces and references of their own.
#pragma once

#include <cstdint>
#include <string_view>

#include "data/data.h"
#include "env/env.h"
#include "line_rules.h"

namespace fuzz {

inline const rules::t_store &fixed_store() {
  static const rules::t_store store = {
      {"V", "abc"},   {"E", ""},       {"W", "it's"},     {"D", "$V"},    {"P", "x|y"},
      {"Q", {}},      {"S", " a  b "}, {"T", "\"q\"'"},   {"R", "> f <"}, {"V x", "spaced"},
      {"HOME", "/h"}, {"9", "nine"},   {"$", "not used"}, {"A", "'$V'"},  {"B", "\"$V"},
  };
  return store;
}

// The shell state holding the fixed store, with the status taken from the input's first byte.
inline t_data data_with_store(std::int8_t status) {
  t_data data;
  for (const auto &[key, value] : fixed_store()) add_sort(data.env, t_env{key, value, true});
  data.exit_code = status * 3;
  return data;
}

}  // namespace fuzz
