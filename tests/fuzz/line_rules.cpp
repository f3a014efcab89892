#include "line_rules.h"

namespace rules {

namespace {

bool is_quote(char c) {
  return c == '\'' || c == '"';
}

bool is_operator(char c) {
  return c == '<' || c == '>' || c == '|';
}

// The end of the run of s[start] that starts at start.
std::size_t run_end(std::string_view s, std::size_t start) {
  std::size_t end = start;
  while (end < s.size() && s[end] == s[start]) ++end;
  return end;
}

}  // namespace

std::vector<int> quote_states(std::string_view s) {
  std::vector<int> states(s.size() + 1, 0);
  char open = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (open == 0) {
      if (is_quote(s[i])) open = s[i];
    } else if (s[i] == open) {
      open = 0;
    } else {
      states[i] = open == '\'' ? 1 : 2;
    }
  }
  states[s.size()] = open == 0 ? 0 : open == '\'' ? 1 : 2;
  return states;
}

std::vector<std::string> split(std::string_view s, char c) {
  const std::vector<int> states = quote_states(s);
  const auto separator = [&](std::size_t i) { return s[i] == c && states[i] == 0; };
  std::vector<std::string> pieces;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && separator(i)) ++i;
    if (i == s.size()) break;
    const std::size_t start = i;
    while (i < s.size() && !separator(i)) ++i;
    pieces.emplace_back(s.substr(start, i - start));
  }
  return pieces;
}

// Each closing quote deletes itself and its opening quote; the walk goes on with what
// followed the closing one.
std::string remove_quotes(std::string s) {
  char open = 0;
  std::size_t opened_at = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    if (open == 0 && is_quote(s[i])) {
      open = s[i];
      opened_at = i++;
    } else if (open != 0 && s[i] == open) {
      s.erase(opened_at, 1);
      s.erase(i - 1, 1);
      open = 0;
      i -= 1;
    } else {
      ++i;
    }
  }
  return s;
}

std::optional<std::string> syntax_refusal(std::string_view s) {
  const std::vector<int> states = quote_states(s);
  if (states[s.size()] != 0) return "vorn: Quote is not closed\n";
  if (s.find_first_not_of(' ') == std::string_view::npos) return "";
  const std::string pipe_message =
      "vorn: Pipe must be followed and preced by a command or redirection\n";
  bool check = false;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    while (i < s.size() && states[i] != 0) ++i;
    if (i == s.size()) break;
    if (s[i] != '|')
      check = true;
    else if (check)
      check = false;
    else
      return pipe_message;
    ++i;
  }
  if (!check) return pipe_message;
  i = 0;
  while (i < s.size()) {
    while (i < s.size() && states[i] != 0) ++i;
    if (i == s.size()) break;
    if (!is_operator(s[i])) {
      ++i;
      continue;
    }
    const std::size_t end = run_end(s, i);
    if (end - i > (s[i] == '|' ? 1 : 2))
      return "vorn: too many " + std::string(s.substr(i, end - i)) + " in a row\n";
    i = end;
  }
  return std::nullopt;
}

// Three passes: a space after every operator run that does not end the text, one before
// every run that does not start it, then unquoted space runs cut to one; last, one trailing
// space goes.
std::string shape(std::string_view line) {
  if (line.find_first_not_of(' ') == std::string_view::npos) return " ";
  std::string s(line);
  // An inserted or deleted space is unquoted and leaves the state of every other position.
  std::vector<int> states = quote_states(s);
  const auto unquoted_operator = [&](std::size_t i) { return states[i] == 0 && is_operator(s[i]); };
  const auto insert_space = [&](std::size_t at) {
    s.insert(at, " ");
    states.insert(states.begin() + static_cast<std::ptrdiff_t>(at), 0);
  };
  for (std::size_t i = 0; i < s.size();) {
    if (!unquoted_operator(i)) {
      ++i;
      continue;
    }
    i = run_end(s, i);
    if (i < s.size()) insert_space(i++);
  }
  for (std::size_t i = 0; i < s.size();) {
    if (!unquoted_operator(i)) {
      ++i;
      continue;
    }
    if (i > 0) insert_space(i++);
    i = run_end(s, i);
  }
  for (std::size_t i = 0; i + 1 < s.size();) {
    if (s[i] == ' ' && s[i + 1] == ' ' && states[i] == 0 && states[i + 1] == 0) {
      s.erase(i + 1, 1);
      states.erase(states.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    } else {
      ++i;
    }
  }
  if (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

namespace {

// s starts with a $.
std::string name_of(std::string_view s) {
  const std::string_view rest = s.substr(1);
  if (rest.starts_with('$') || rest.starts_with('?')) return std::string(rest.substr(0, 1));
  std::size_t end = 0;
  while (end < rest.size() && rest[end] != '$' && rest[end] != '?' && !is_quote(rest[end])) ++end;
  return std::string(rest.substr(0, end));
}

std::string value_of(const std::string &name, const t_store &store, int status) {
  if (name == "?") return std::to_string(status);
  if (name == "$") return "PID";
  if (name.empty()) return "$";
  const auto found = store.find(name);
  return found == store.end() ? "" : found->second.value_or("");
}

}  // namespace

// The quote state is taken from the text as it is after the replacements so far.
std::string expand(std::string_view line, const t_store &store, int status) {
  std::string out(line);
  std::vector<int> states = quote_states(out);
  std::size_t i = 0;
  while (i < out.size()) {
    while (i < out.size() && states[i] == 1) ++i;
    while (i < out.size() && out[i] == '$') {
      const std::string name = name_of(std::string_view(out).substr(i));
      const std::string value = value_of(name, store, status);
      out = out.substr(0, i) + value + out.substr(i + name.size() + 1);
      i += value.size();
      states = quote_states(out);
    }
    if (i == out.size()) break;
    ++i;
  }
  return out;
}

// Each unquoted operator run goes with the spaces after it and its target word, which ends at
// the next unquoted space.
std::string remove_redirections(std::string s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const std::vector<int> states = quote_states(s);
    while (i < s.size() && (states[i] != 0 || (s[i] != '<' && s[i] != '>'))) ++i;
    if (i == s.size()) break;
    const std::size_t start = i;
    i = run_end(s, i);
    while (i < s.size() && s[i] == ' ') ++i;
    while (i < s.size() && !(s[i] == ' ' && states[i] == 0)) ++i;
    s.erase(start, i - start);
    i = start;
  }
  return s;
}

std::vector<t_redirection> redirections(const std::vector<std::string> &words) {
  std::vector<t_redirection> found;
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    const std::string &op = words[i];
    if (op == "<" || op == ">" || op == ">>" || op == "<<")
      found.push_back({op, remove_quotes(words[i + 1])});
  }
  return found;
}

std::vector<std::string> command_words(const std::string &piece) {
  std::vector<std::string> words;
  for (const std::string &word : split(remove_redirections(piece), ' '))
    words.push_back(remove_quotes(word));
  return words;
}

}  // namespace rules
