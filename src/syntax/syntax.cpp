#include "syntax/syntax.h"

#include <algorithm>
#include <string>

#include "data/data.h"
#include "output/message.h"
#include "utils/find_any.h"
#include "utils/quote.h"

namespace {

// What one walk over the line finds out, for the four checks to judge in their order.
struct t_line_facts {
  bool quote_open = false;
  bool blank = true;  // nothing but spaces
  bool lonely_pipe = false;
  std::string_view long_run;  // the first unquoted run of more than two < or >
};

t_line_facts kw_walk_line(std::string_view str);
int kw_quote_verif(const t_line_facts &facts);
int kw_empty_verif(const t_line_facts &facts);
int kw_pipe_is_alone(const t_line_facts &facts);
int kw_special_char_dub(const t_line_facts &facts);

}  // namespace

t_syntax kw_syntax_verif(t_data &data, std::string_view str) {
  const t_line_facts facts = kw_walk_line(str);
  if (kw_quote_verif(facts) || kw_empty_verif(facts) || kw_pipe_is_alone(facts) ||
      kw_special_char_dub(facts)) {
    data.exit_code = 2;
    return t_syntax::refused;
  }
  return t_syntax::passes;
}

bool kw_syntax_passes(std::string_view str) {
  const t_line_facts facts = kw_walk_line(str);
  return !facts.quote_open && !facts.blank && !facts.lonely_pipe && facts.long_run.empty();
}

namespace {

// Every stretch before, between and after the unquoted pipes must hold some unquoted
// character other than a space; quote characters and redirections count as such. Runs of
// pipes are not measured: two pipes in a row already make a lonely one. A quoted stretch, and a
// run of characters that mean nothing here, are passed over at once; at a quote left open the
// walk stops, since that refusal comes first.
t_line_facts kw_walk_line(std::string_view str) {
  t_line_facts facts;
  bool command_seen = false;
  for (std::size_t i = 0; i < str.size(); ++i) {
    const char c = str[i];
    if (c == ' ') continue;
    facts.blank = false;
    if (c == '|') {
      if (!command_seen) facts.lonely_pipe = true;
      command_seen = false;
      continue;
    }
    command_seen = true;
    if (kw_is_quote(c)) {
      const std::size_t closing = str.find(c, i + 1);
      if (closing == std::string_view::npos) {
        facts.quote_open = true;
        return facts;
      }
      i = closing;
    } else if (c == '<' || c == '>') {
      const std::size_t run_end = std::min(str.find_first_not_of(c, i), str.size());
      if (run_end - i > 2 && facts.long_run.empty()) facts.long_run = str.substr(i, run_end - i);
      i = run_end - 1;
    } else {
      i = kw_find_any(str, i + 1, ' ', '|', '\'', '"', '<', '>') - 1;
    }
  }
  if (!command_seen) facts.lonely_pipe = true;
  return facts;
}

int kw_quote_verif(const t_line_facts &facts) {
  if (!facts.quote_open) return 0;
  kw_error_message("vorn: Quote is not closed\n");
  return 1;
}

// An empty line is refused without a word: the user only pressed Enter.
int kw_empty_verif(const t_line_facts &facts) {
  return facts.blank ? 1 : 0;
}

int kw_pipe_is_alone(const t_line_facts &facts) {
  if (!facts.lonely_pipe) return 0;
  kw_error_message("vorn: Pipe must be followed and preced by a command or redirection\n");
  return 1;
}

int kw_special_char_dub(const t_line_facts &facts) {
  if (facts.long_run.empty()) return 0;
  kw_error_message("vorn: too many ", facts.long_run, " in a row\n");
  return 1;
}

}  // namespace
