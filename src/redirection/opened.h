// What opening a redirection's file, or reading its here-document, gave.
#pragma once

#include <utility>

#include "utils/unique_fd.h"

enum class t_opening {
  opened,       // fd holds the file, or the document from its start
  refused,      // the file cannot be opened or used: after the message, exit_code 1
  interrupted,  // Ctrl-C ended the wait for the file or the reading of the document
  lost,         // the document was read to its end but could not be kept: said, exit_code 1
};

struct t_opened {
  t_opening how = t_opening::opened;
  t_unique_fd fd;

  static t_opened of(int fd) { return {t_opening::opened, t_unique_fd(fd)}; }
  static t_opened failed(t_opening how) { return {how, t_unique_fd()}; }
};
