#include "data/line.h"

#include <new>
#include <string>
#include <utility>

#include "data/data.h"
#include "execution/execution.h"
#include "execution/waiter.h"
#include "format/format.h"
#include "libkwx/printf/kw_printf.h"
#include "parse/parse.h"
#include "redirection/heredoc.h"
#include "redirection/redirection.h"
#include "syntax/syntax.h"

namespace {

void kw_drop_documents(const t_data &data, std::string_view line, std::string line_clean);

}  // namespace

int kw_vorn(t_data &data, std::string_view line) {
  kw_heredoc_new_line();
  bool checked = false;
  std::string line_clean;
  try {
    if (kw_syntax_verif(data, line) != 0) return 0;
    // Only a line that passes has documents: the lines after a refused one are lines of their own.
    checked = true;
    line_clean = kw_formater(data, line);
    if (line_clean.empty()) return 0;
    if (kw_cmds_parser(data, line_clean) != 0) {
      data.cmds.clear();
      kw_throw_away_unread_documents(line_clean);
      return 0;
    }
    if (kw_cmds_executor(data) == 1) return 1;
    kw_cmds_waiter(data);
    data.cmds.clear();
  } catch (const std::bad_alloc &) {
    kw_eprintf("vorn: malloc failed\n");
    // Nothing of the dropped line may reach the next one; what it started is waited for.
    kw_cmds_waiter(data);
    data.cmds.clear();
    if (checked) kw_drop_documents(data, line, std::move(line_clean));
  }
  return 0;
}

void kw_drop_read_line(const t_data &data, std::string_view line) {
  kw_heredoc_new_line();
  if (kw_syntax_passes(line)) kw_drop_documents(data, line, {});
}

namespace {

// The documents of a dropped line that were not read yet are read and thrown away, so that none
// of their lines is taken for a command. A line whose shaping was cut short is shaped again: the
// same line and store give the same words, and the status is still the one it was shaped with.
// When even that finds no memory, nothing better can be done.
void kw_drop_documents(const t_data &data, std::string_view line, std::string line_clean) {
  try {
    if (line_clean.empty()) line_clean = kw_formater(data, line);
    kw_throw_away_unread_documents(line_clean);
  } catch (const std::bad_alloc &) {
  }
}

}  // namespace
