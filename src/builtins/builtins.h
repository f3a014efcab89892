// The seven commands that run inside the shell. out is the command's output descriptor;
// args are the words after the command's name.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "env/env.h"

int echo(int out, std::span<const std::string> args);
int pwd(int out);
int move_folder(std::span<const std::string> args, int out);
// The status the shell ends with, 0 to 255; "exit\n" goes to standard output.
int kw_exit(std::span<const std::string> args);
// 0 a valid number, 1 not a number, 2 too large.
int kw_atoi_check(std::string_view nptr);

int print_env(const t_env_store &env, int out);
int kw_export(t_env_store &env, std::span<const std::string> args, int out);
int unset(t_env_store &env, std::span<const std::string> args, int out);
