// The redirections of one pipeline piece: performed into the command's descriptor pairs and
// cut out of the piece's text.
#pragma once

#include <string>
#include <string_view>

struct t_data;
struct t_cmd;

// Given by kw_redirection and kw_set_redirection when nothing of the line may run.
constexpr int kLineDropped = 2;

// Performs the piece's redirections into cmd and leaves in cmd_str only the command's own
// words: 0; 1 when a redirection failed (the command is dropped); kLineDropped when a
// here-document could not be kept or Ctrl-C ended one or the wait for a file (the whole line is
// dropped).
int kw_redirection(t_data &data, t_cmd &cmd, std::string &cmd_str);
// Cuts every unquoted operator run, the spaces after it and its target word out of cmd_str.
void kw_remove_redirection(std::string &cmd_str);
// Performs the redirections of the piece's words (split at unquoted spaces), left to right: 0,
// or 1 or kLineDropped (as kw_redirection) at the first failure. The later ones are not
// performed; when only the command is dropped their here-documents are read and thrown away.
int kw_set_redirection(t_data &data, t_cmd &cmd, std::string_view cmd_str);
// For a shaped line that is dropped: reads and throws away its here-documents that were not
// taken from the input yet, so that none of their lines is taken for a command. Nothing is read
// once Ctrl-C ended one of the line's documents.
void kw_throw_away_unread_documents(std::string_view line);
