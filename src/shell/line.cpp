#include "shell/line.h"

#include <new>
#include <string>
#include <utility>

#include "data/data.h"
#include "execution/execution.h"
#include "execution/waiter.h"
#include "expand/env_fill.h"
#include "format/format.h"
#include "input/source.h"
#include "output/message.h"
#include "parse/parse.h"
#include "prepare/prepare.h"
#include "redirection/heredoc.h"
#include "redirection/redirection.h"
#include "syntax/syntax.h"

namespace {

t_outcome kw_drop_read_line(t_data &data, std::string_view line);
t_outcome kw_drop_documents(t_data &data, std::string_view line, std::string line_clean);
bool kw_found_without_memory(const t_data &data, std::string_view line);

}  // namespace

// A line too long to hold could have had documents: none of their lines may be read as a
// command, and nothing can tell where they end.
t_outcome kw_run_read_line(t_data &data, const t_command_line &line) {
  if (line.lost) {
    data.exit_code = 1;
    return t_outcome::stop_shell;
  }
  return line.dropped ? kw_drop_read_line(data, line.text) : kw_vorn(data, line.text);
}

t_outcome kw_vorn(t_data &data, std::string_view line) {
  kw_heredoc_new_line();
  bool checked = false;
  std::string line_clean;
  try {
    if (kw_syntax_verif(data, line) == t_syntax::refused) return t_outcome::next_line;
    // Only a line that passes has documents: the lines after a refused one are lines of their own.
    checked = true;
    line_clean = kw_formater(data, line);
    if (line_clean.empty()) return t_outcome::next_line;
    data.line.cmds = kw_cmds_parser(line_clean);
    if (kw_cmds_preparer(data) == t_prepared::line_refused) {
      data.line.cmds.clear();
      kw_throw_away_unread_documents(line_clean);
      return t_outcome::next_line;
    }
    if (kw_cmds_executor(data) == t_outcome::stop_shell) return t_outcome::stop_shell;
    kw_cmds_waiter(data);
    data.line.cmds.clear();
  } catch (const std::bad_alloc &) {
    kw_error_message("vorn: malloc failed\n");
    // Nothing of the dropped line may reach the next one; what it started is waited for.
    kw_cmds_waiter(data);
    data.line.cmds.clear();
    if (checked) return kw_drop_documents(data, line, std::move(line_clean));
  }
  return t_outcome::next_line;
}

namespace {

// A line that met a failed allocation while it was read: nothing of it runs, but when it passes
// the check, its documents are read and thrown away.
t_outcome kw_drop_read_line(t_data &data, std::string_view line) {
  kw_heredoc_new_line();
  return kw_syntax_passes(line) ? kw_drop_documents(data, line, {}) : t_outcome::next_line;
}

// The documents of a dropped line that were not read yet are read and thrown away, so that none
// of their lines is taken for a command. A line whose shaping was cut short is shaped again: the
// same line and store give the same words, and the status is still the one it was shaped with.
// Without the memory for that, they are found in the text as shaping and expansion write it, a
// stretch at a time. When even that cannot be done (a name too long to hold), the next lines
// off a terminal could be any of their bodies: the shell ends. A person at a terminal sees the
// prompt come back instead of "> ".
t_outcome kw_drop_documents(t_data &data, std::string_view line, std::string line_clean) {
  try {
    if (line_clean.empty()) line_clean = kw_formater(data, line);
    kw_throw_away_unread_documents(line_clean);
    return t_outcome::next_line;
  } catch (const std::bad_alloc &) {
  }
  if (kw_found_without_memory(data, line) || kw_input_at_terminal()) return t_outcome::next_line;
  kw_error_message("vorn: the here-documents of a dropped line cannot be skipped\n");
  data.exit_code = 1;
  return t_outcome::stop_shell;
}

// Shaping and expansion, streamed into the finder, give the text the parser would have cut.
bool kw_found_without_memory(const t_data &data, std::string_view line) {
  t_document_finder finder;
  t_streamed_filler filler(data, finder);
  kw_shape_into(line, filler);
  return filler.finish() && finder.finish();
}

}  // namespace
