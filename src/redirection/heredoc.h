// Here-documents, read before anything of the line runs.
#pragma once

#include <csignal>

// The descriptor a here-document is being read from; -1 when none is. The Ctrl-C handler
// closes it to end the reading.
volatile sig_atomic_t *kw_get_heredoc();
