// The files a redirection reads or writes.
#pragma once

#include <string>

struct t_data;

enum class t_file_use { input, truncate, append };

// Given by kw_open_redirection_file instead of a descriptor.
constexpr int kFileRefused = -1;      // it cannot be opened or used: after the message, exit_code 1
constexpr int kFileInterrupted = -2;  // Ctrl-C ended the wait for it: exit_code 130, no message

// Opens name close-on-exec for that use: the descriptor, or one of the two above.
int kw_open_redirection_file(t_data &data, const std::string &name, t_file_use use);
