// The redirections of one pipeline piece: performed into the command's descriptor pairs and
// cut out of the piece's text.
#pragma once

#include <string>
#include <string_view>

struct t_data;
struct t_cmd;

// Performs the piece's redirections into cmd and leaves in cmd_str only the command's own
// words: 0, or 1 when a redirection failed or a here-document was interrupted.
int kw_redirection(t_data &data, t_cmd &cmd, std::string &cmd_str);
// Cuts every unquoted operator run, the spaces after it and its target word out of cmd_str.
void kw_remove_redirection(std::string &cmd_str);
// Performs the redirections of the piece's words (split at unquoted spaces), left to right: 0,
// or 1 at the first failure (the later ones are not performed).
int kw_set_redirection(t_data &data, t_cmd &cmd, std::string_view cmd_str);
