// Here-documents, read before anything of the line runs.
#pragma once

#include <csignal>
#include <string>

struct t_data;

// The descriptor a here-document is being read from; -1 when none is. The Ctrl-C handler
// closes it to end the reading.
volatile sig_atomic_t *kw_get_heredoc();

// Reads lines after the "> " prompt up to the line stop, each expanded: a close-on-exec
// descriptor holding the document from its start, or -2 when the reading was interrupted or
// the document cannot be stored.
int kw_heredoc(const t_data &data, const std::string &stop);
