// The seven commands that run inside the shell. out takes the command's output; args are the
// words after the command's name.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "env/env.h"
#include "output/output.h"

int echo(t_output &out, std::span<const std::string> args);
int pwd(t_output &out);
int move_folder(std::span<const std::string> args, t_output &out);
// The status the shell ends with, 0 to 255; "exit\n" goes to standard output when a person is
// shown prompts.
int kw_exit(std::span<const std::string> args, bool prompts);
// 0 a valid number, 1 not a number, 2 too large.
int kw_atoi_check(std::string_view nptr);

int print_env(const t_env_store &env, t_output &out);
int kw_export(t_env_store &env, std::span<const std::string> args, t_output &out);
int unset(t_env_store &env, std::span<const std::string> args, t_output &out);
