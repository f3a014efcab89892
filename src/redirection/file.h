// The files a redirection reads or writes.
#pragma once

#include <string>

#include "redirection/opened.h"

struct t_data;

enum class t_file_use { input, truncate, append };

// Opens name close-on-exec for that use: opened, refused, or interrupted (exit_code 130, no
// message).
t_opened kw_open_redirection_file(t_data &data, const std::string &name, t_file_use use);
