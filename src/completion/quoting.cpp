#include "completion/quoting.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <new>

#include "editor/editor_library.h"
#include "utils/quote.h"

namespace {

// Where the editor's word ends: the shell's separators and operators, and "$", which begins a
// name. The quotes are not among them: adjacent quoted pieces make one word.
constexpr std::string_view kWordBreaks = " \t\n<>|$";
// Besides the quotes, the word breaks; and the backslash, which the editor takes for an escape
// outside single quotes while it looks for the word, though the shell does not.
constexpr std::string_view kNeedQuotes = " \t\n<>|$\\'\"";
// Kept apart from single quotes: inside double quotes a "$" still begins a name.
constexpr std::string_view kNotInDoubleQuotes = "\"$\\";

std::size_t skipped_in_matches = 0;

char *kw_quote_for_editor(char *match, int, char *quote);
std::string kw_quoted_tail(std::string_view tail, char opened);
bool kw_needs_quotes(std::string_view name);
std::string kw_quoted_pieces(std::string_view name);
int kw_is_quoted_for_editor(char *line, int index);
const char *kw_every_character();

}  // namespace

std::string kw_quoted_name(std::string_view name) {
  if (!kw_needs_quotes(name)) return std::string(name);
  if (name.find('\'') == std::string_view::npos) return "'" + std::string(name) + "'";
  if (name.find_first_of(kNotInDoubleQuotes) == std::string_view::npos)
    return "\"" + std::string(name) + "\"";
  return kw_quoted_pieces(name);
}

std::string kw_name_of_word(std::string_view word) {
  std::string name;
  t_quote_walk walk;
  for (const char c : word)
    if (walk.next(c) != 0 || !kw_is_quote(c)) name += c;
  return name;
}

std::size_t kw_word_start(std::string_view line, std::size_t end) {
  std::size_t start = 0;
  t_quote_walk walk;
  for (std::size_t i = 0; i < end && i < line.size(); ++i)
    if (walk.next(line[i]) == 0 && kWordBreaks.find(line[i]) != std::string_view::npos)
      start = i + 1;
  return start;
}

void kw_quoting_setup() {
  const t_editor_library &editor = kw_editor_library();
  *editor.rl_completer_word_break_characters = kWordBreaks.data();
  *editor.rl_completer_quote_characters = "'\"";
  *editor.rl_char_is_quoted_p = kw_is_quoted_for_editor;
  *editor.rl_filename_quoting_function = kw_quote_for_editor;
  // The editor quotes only a name holding one of these; the quoting decides itself.
  *editor.rl_filename_quote_characters = kw_every_character();
}

void kw_skip_in_matches(std::size_t skip) {
  skipped_in_matches = skip;
}

namespace {

// The editor replaces the word, or its part after *quote, a quote it found open. It takes that
// quote out too when what it is given begins with *quote as handed back, or with another
// character once *quote is changed; after a single match it closes the word with *quote unless
// the word ends with it. Nothing may escape into its C code.
char *kw_quote_for_editor(char *match, int, char *quote) {
  const std::string_view name(match);
  try {
    const std::string word =
        kw_quoted_tail(name.substr(std::min(skipped_in_matches, name.size())), *quote);
    if (word.empty() || word.front() != *quote) *quote = '\0';
    return strdup(word.c_str());
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

// Within a quote the user opened, a tail that needs none stays inside it; any other is quoted
// in full, so that it begins with that quote only when it also ends with it.
std::string kw_quoted_tail(std::string_view tail, char opened) {
  if (opened == '\0') return kw_quoted_name(tail);
  if (!kw_needs_quotes(tail)) return opened + std::string(tail);
  std::string word = kw_quoted_name(tail);
  if (word.front() == opened && word.back() != opened)
    word.insert(0, opened == '\'' ? "\"\"" : "''");
  return word;
}

bool kw_needs_quotes(std::string_view name) {
  return name.find_first_of(kNeedQuotes) != std::string_view::npos;
}

// Single-quoted pieces for the stretches without "'", double-quoted ones for those without a
// "\"", "$" or backslash, each as long as it can be.
std::string kw_quoted_pieces(std::string_view name) {
  std::string word;
  std::size_t at = 0;
  while (at < name.size()) {
    const std::size_t single_end = std::min(name.find('\'', at), name.size());
    const std::size_t double_end =
        std::min(name.find_first_of(kNotInDoubleQuotes, at), name.size());
    const bool single = single_end >= double_end;
    const std::size_t end = single ? single_end : double_end;
    const char quote = single ? '\'' : '"';
    word += quote;
    word.append(name.substr(at, end - at));
    word += quote;
    at = end;
  }
  return word;
}

// A word break inside quotes is text of the word.
int kw_is_quoted_for_editor(char *line, int index) {
  return kw_is_in_quote(line, static_cast<std::size_t>(index)) != 0;
}

// Every byte but 0.
const char *kw_every_character() {
  static const std::array<char, 256> bytes = [] {
    std::array<char, 256> all{};
    for (std::size_t i = 1; i < all.size(); ++i) all[i - 1] = static_cast<char>(i);
    return all;
  }();
  return bytes.data();
}

}  // namespace
