// Here-documents, read before anything of the line runs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "data/line_run.h"
#include "redirection/opened.h"

struct t_data;

// Whether a person's here-document is being read at a terminal.
bool kw_reads_terminal_document();
// Ctrl-C: the person's here-document being read ends, its line with it. Whether one was read.
bool kw_end_terminal_document();

// Reads lines after the "> " prompt up to the line stop, each expanded: a close-on-exec
// descriptor holding the document from its start, interrupted or lost (said on
// standard error, status 1). A failed allocation still reads the rest of the document before it
// is passed on.
t_opened kw_heredoc(t_data &data, const std::string &stop);
// A here-document of a line that is dropped: read up to the line stop and thrown away, so that
// none of its lines is taken for a command. False when Ctrl-C ended the reading. Allocates
// nothing.
bool kw_heredoc_thrown_away(std::string_view stop);

// The here-documents of the line being run that were taken from the input (t_line_documents).
// Starts the count for a new line.
void kw_heredoc_new_line();
// Ctrl-C at a terminal ended something else of the line (the wait for a file): no later
// document is read.
void kw_heredoc_line_interrupted();
const t_line_documents &kw_line_documents();
