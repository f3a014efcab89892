// The files a redirection reads or writes.
#pragma once

#include <optional>
#include <string>

struct t_data;

enum class t_file_use { input, truncate, append };

// Checks that name can be used so (after the message, with exit_code 1, it cannot: none),
// then opens it close-on-exec. The descriptor is -1 when only that second open fails.
std::optional<int> kw_open_redirection_file(t_data &data, const std::string &name, t_file_use use);
