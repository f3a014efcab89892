// The current directory, as the prompt, cd and pwd see it.
#pragma once

#include <optional>
#include <string>

#include "output/output.h"

// The absolute path of the current directory; none after "Error getcwd\n" was written to fd.
std::optional<std::string> get_pwd(int fd);
// The same, with "Error getcwd\n" given to errors.
std::optional<std::string> get_pwd(t_output &errors);
// The current directory, as the last get_pwd read it when the shell has neither waited for a
// program nor changed directory since; else read anew, or when it cannot be had (removed, or its
// path too long) the last one known: at first PWD when it names the current directory, else ".".
// "Error getcwd\n" goes to fd once when the directory is lost, not again until it is had or
// changed again.
std::string get_pwd_or_last_known(int fd);
// The current directory was changed: it is read anew, and a loss of it is told again.
void kw_directory_changed();
// The current directory was just entered by a relative path, and is named by path, whole: when it
// cannot be read, path is the last one known (unless it does not name it after all: ".").
void kw_directory_entered_as(std::string path);
// The shell waited for a program: the current directory may have been moved meanwhile, and is
// read anew.
void kw_directory_aged();
