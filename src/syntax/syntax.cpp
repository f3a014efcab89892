#include "syntax/syntax.h"

#include <algorithm>
#include <string>

#include "data/data.h"
#include "libkwx/printf/kw_printf.h"
#include "utils/quote.h"

namespace {
bool kw_refused(std::string_view str, bool report);
int kw_quote_verif(std::string_view str, bool report);
int kw_empty_verif(std::string_view str);
int kw_pipe_is_alone(std::string_view str, bool report);
int kw_special_char_dub(std::string_view str, bool report);
}  // namespace

int kw_syntax_verif(t_data &data, std::string_view str) {
  if (kw_refused(str, true)) {
    data.exit_code = 2;
    return 1;
  }
  return 0;
}

bool kw_syntax_passes(std::string_view str) {
  return !kw_refused(str, false);
}

namespace {

// With report, the refusal's message is written.
bool kw_refused(std::string_view str, bool report) {
  return kw_quote_verif(str, report) || kw_empty_verif(str) || kw_pipe_is_alone(str, report) ||
         kw_special_char_dub(str, report);
}

int kw_quote_verif(std::string_view str, bool report) {
  if (kw_is_in_quote(str, str.size()) == 0) return 0;
  if (report) kw_eprintf("vorn: Quote is not closed\n");
  return 1;
}

// An empty line is refused without a word: the user only pressed Enter.
int kw_empty_verif(std::string_view str) {
  return kw_str_is_empty(str) ? 1 : 0;
}

int report_lonely_pipe(bool report) {
  if (!report) return 1;
  kw_eprintf("vorn: Pipe must be followed and ");
  kw_eprintf("preced by a command or redirection\n");
  return 1;
}

// Every stretch before, between and after the unquoted pipes must hold some unquoted
// character other than a space; quote characters and redirections count as such.
int kw_pipe_is_alone(std::string_view str, bool report) {
  t_quote_walk walk;
  bool command_seen = false;
  for (char c : str) {
    if (walk.next(c) != 0 || c == ' ') continue;
    if (c != '|') {
      command_seen = true;
    } else if (command_seen) {
      command_seen = false;
    } else {
      return report_lonely_pipe(report);
    }
  }
  return command_seen ? 0 : report_lonely_pipe(report);
}

// Only runs of < and > are looked at: two pipes in a row never pass the pipe check.
int kw_special_char_dub(std::string_view str, bool report) {
  t_quote_walk walk;
  for (std::size_t i = 0; i < str.size(); ++i) {
    if (walk.next(str[i]) != 0 || (str[i] != '<' && str[i] != '>')) continue;
    const std::size_t run_end = std::min(str.find_first_not_of(str[i], i), str.size());
    if (run_end - i > 2) {
      if (report)
        kw_eprintf("vorn: too many %s in a row\n", std::string(str.substr(i, run_end - i)).c_str());
      return 1;
    }
    i = run_end - 1;  // operator characters leave the quote state as it is
  }
  return 0;
}

}  // namespace
