// The files a redirection reads or writes.
#pragma once

#include <optional>
#include <string>

struct t_data;

enum class t_file_use { input, truncate, append };

// Opens name close-on-exec for that use; none after the message, with exit_code 1, when it
// cannot be opened or used.
std::optional<int> kw_open_redirection_file(t_data &data, const std::string &name, t_file_use use);
