#include "completion/completion.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "completion/choices.h"
#include "completion/quoting.h"
#include "data/data.h"
#include "editor/editor_library.h"
#include "env/env.h"
#include "execution/lookup.h"
#include "execution/own_cmd.h"
#include "utils/quote.h"

namespace {

enum class t_word { command, variable, file };

struct t_close_dir {
  void operator()(DIR *dir) const { closedir(dir); }
};

char **kw_complete(const char *text, int start, int end);
t_word kw_word_kind(std::string_view line, std::size_t start, std::string_view text);
bool kw_starts_command(std::string_view line, std::size_t word_start);
char **kw_command_table(std::string_view prefix, const t_env_store &env);
std::vector<std::string> kw_command_matches(std::string_view prefix, const t_env_store &env);
void kw_add_programs(std::string_view dir, std::string_view prefix,
                     std::vector<std::string> &matches);
bool kw_is_program(const std::string &path);
char **kw_variable_table(std::string_view text, std::size_t start, const t_env_store &env);
std::vector<std::string> kw_variable_matches(std::string_view text, const t_env_store &env);
char **kw_file_matches(std::string_view text, std::size_t start);
std::size_t kw_replaced_from(std::size_t start);
void kw_sort_distinct(std::vector<std::string> &matches);
char **kw_match_table(std::vector<std::string> matches);

}  // namespace

void kw_completion_setup() {
  const t_editor_library &editor = kw_editor_library();
  *editor.rl_attempted_completion_function = kw_complete;
  // The editor's own display frees the matches on a Ctrl-C at its question, then shows them if
  // the next key is "y"; with a display of the shell's it keeps them until the display is over.
  *editor.rl_completion_display_matches_hook = kw_show_choices;
  kw_quoting_setup();
}

namespace {

// The matches for text, the part of the word the editor replaces, from start in the line, or
// from the quote just before when it found one open there. Nothing may escape into its C code.
char **kw_complete(const char *text, int start, int) {
  const t_editor_library &editor = kw_editor_library();
  *editor.rl_attempted_completion_over = 1;
  try {
    const t_env_store &env = kw_get_data().env;
    const std::size_t from = static_cast<std::size_t>(start);
    switch (kw_word_kind(*editor.rl_line_buffer, from, text)) {
      case t_word::command:
        return kw_command_table(text, env);
      case t_word::variable:
        return kw_variable_table(text, from, env);
      case t_word::file:
        return kw_file_matches(text, from);
    }
  } catch (const std::bad_alloc &) {
  }
  return nullptr;
}

// Inside double quotes the editor hands over the whole quoted text, a "$" included; elsewhere a
// "$" ends the word before the name, unless it is quoted.
t_word kw_word_kind(std::string_view line, std::size_t start, std::string_view text) {
  const char quote = static_cast<char>(*kw_editor_library().rl_completion_quote_character);
  if (quote == '\'') return t_word::file;
  if (quote == '"' && text.find('$') != std::string_view::npos) return t_word::variable;
  if (start > 0 && line[start - 1] == '$') return t_word::variable;
  const std::size_t word_start = kw_word_start(line, kw_replaced_from(start));
  if (text.find('/') == std::string_view::npos && kw_starts_command(line, word_start))
    return t_word::command;
  return t_word::file;
}

// The first word of the line, or the first after an unquoted "|".
bool kw_starts_command(std::string_view line, std::size_t word_start) {
  const std::string_view before = line.substr(0, word_start);
  const std::size_t last = before.find_last_not_of(' ');
  if (last == std::string_view::npos) return true;
  return before[last] == '|' && kw_is_in_quote(before, last) == 0;
}

// A program's name is a word as a file name is: one that needs quotes gets them the same way.
// Only then is it taken for a file name, which the editor would mark with "/" when a directory
// of that name is where the shell stands.
char **kw_command_table(std::string_view prefix, const t_env_store &env) {
  std::vector<std::string> matches = kw_command_matches(prefix, env);
  if (std::any_of(matches.begin(), matches.end(),
                  [](const std::string &name) { return kw_quoted_name(name) != name; })) {
    const t_editor_library &editor = kw_editor_library();
    *editor.rl_filename_completion_desired = 1;
    kw_skip_in_matches(0);
  }
  return kw_match_table(std::move(matches));
}

// The built-ins and the programs of the PATH the store holds now.
std::vector<std::string> kw_command_matches(std::string_view prefix, const t_env_store &env) {
  std::vector<std::string> matches;
  for (std::string_view name : kw_own_cmd_names())
    if (name.starts_with(prefix)) matches.emplace_back(name);
  if (const std::string *path = get_value_by_key("PATH", env)) {
    kw_each_path_entry(*path, [&](std::string_view dir) {
      kw_add_programs(dir, prefix, matches);
      return false;
    });
  }
  return matches;
}

void kw_add_programs(std::string_view dir, std::string_view prefix,
                     std::vector<std::string> &matches) {
  const std::string dir_name(dir);
  const std::unique_ptr<DIR, t_close_dir> stream(opendir(dir_name.c_str()));
  if (!stream) return;
  while (const dirent *entry = readdir(stream.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == ".." || !name.starts_with(prefix)) continue;
    if (kw_is_program(dir_name + "/" + entry->d_name)) matches.emplace_back(name);
  }
}

// What the lookup would run, less the directories it would then fail to start.
bool kw_is_program(const std::string &path) {
  struct stat info;
  return access(path.c_str(), X_OK) == 0 && stat(path.c_str(), &info) == 0 &&
         !S_ISDIR(info.st_mode);
}

// A name runs to the next "$", "?" or quote, so a reference completed whole is closed with a
// quote, and what is typed after it is a word of its own. Outside quotes the text starts after
// the "$": the reference is put in double quotes, which keeps its value one word as it shows.
char **kw_variable_table(std::string_view text, std::size_t start, const t_env_store &env) {
  std::vector<std::string> matches = kw_variable_matches(text, env);
  kw_sort_distinct(matches);
  const t_editor_library &editor = kw_editor_library();
  if (matches.size() != 1 || *editor.rl_completion_quote_character != 0)
    return kw_match_table(std::move(matches));
  std::vector<std::string> closed = {"$" + matches.front() + "\""};
  // The editor replaces from start on, one further once the quote is in: the "$" goes too.
  const int point = *editor.rl_point;
  *editor.rl_point = static_cast<int>(start) - 1;
  editor.rl_insert_text("\"");
  *editor.rl_point = point + 1;
  return kw_match_table(std::move(closed));
}

// The names of the store that continue the name after the last "$" of text, each with the text
// before that name in front.
std::vector<std::string> kw_variable_matches(std::string_view text, const t_env_store &env) {
  const std::size_t dollar = text.rfind('$');
  const std::string_view before =
      dollar == std::string_view::npos ? "" : text.substr(0, dollar + 1);
  const std::string_view prefix = text.substr(before.size());
  std::vector<std::string> matches;
  for (const t_env &var : env)
    if (var.key.starts_with(prefix)) matches.push_back(std::string(before) + var.key);
  return matches;
}

// The files whose names continue the name the whole word stands for. What of the word stands
// before the part the editor replaces stays in the line; a leading "~" is kept from the editor,
// which would take it for a home directory: to the shell it is a name like any other.
char **kw_file_matches(std::string_view text, std::size_t start) {
  const t_editor_library &editor = kw_editor_library();
  const std::string_view line = *editor.rl_line_buffer;
  const bool opened = *editor.rl_completion_quote_character != 0;
  const std::size_t replaced = kw_replaced_from(start);
  const std::size_t word_start = kw_word_start(line, replaced);
  std::string name = kw_name_of_word(line.substr(word_start, replaced - word_start));
  std::size_t skip = name.size();
  name += opened ? std::string(text) : kw_name_of_word(text);
  if (name.starts_with('~')) {
    name.insert(0, "./");
    skip += 2;
  }
  kw_skip_in_matches(skip);
  return editor.rl_completion_matches(name.c_str(), editor.rl_filename_completion_function);
}

// The editor replaces the text from start, and the quote it found open just before, if any.
std::size_t kw_replaced_from(std::size_t start) {
  return *kw_editor_library().rl_completion_quote_character != 0 ? start - 1 : start;
}

// The store may hold a name twice, and two PATH entries a program each.
void kw_sort_distinct(std::vector<std::string> &matches) {
  std::sort(matches.begin(), matches.end());
  matches.erase(std::unique(matches.begin(), matches.end()), matches.end());
}

// The editor's form of a result: what replaces the word (the one match, or the longest start
// that all matches share), then every match, then null; null when nothing matches.
char **kw_match_table(std::vector<std::string> matches) {
  kw_sort_distinct(matches);
  if (matches.empty()) return nullptr;
  const std::string &first = matches.front();
  const std::string &last = matches.back();
  std::string shared(first.begin(),
                     std::mismatch(first.begin(), first.end(), last.begin(), last.end()).first);
  if (matches.size() > 1) matches.insert(matches.begin(), std::move(shared));
  char **table = static_cast<char **>(std::calloc(matches.size() + 1, sizeof(char *)));
  if (table == nullptr) return nullptr;
  for (std::size_t i = 0; i < matches.size(); ++i) {
    table[i] = strdup(matches[i].c_str());
    if (table[i] == nullptr) {
      for (std::size_t j = 0; j < i; ++j) std::free(table[j]);
      std::free(table);
      return nullptr;
    }
  }
  return table;
}

}  // namespace
