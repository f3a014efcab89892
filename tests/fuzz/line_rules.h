// The rules of the line stages stated position by position, slowly and plainly, so that the
// fuzz targets can hold the single-pass stages against them.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rules {

// The quote state of every position of s and, last, of its end position.
std::vector<int> quote_states(std::string_view s);

std::vector<std::string> split(std::string_view s, char c);
std::string remove_quotes(std::string s);

// What the syntax check writes when it refuses s; none when s passes. An empty line is
// refused with an empty message.
std::optional<std::string> syntax_refusal(std::string_view s);

// The variables the expansion sees: a name without a value is mapped to none.
using t_store = std::map<std::string, std::optional<std::string>, std::less<>>;

// The shaped line before its expansion.
std::string shape(std::string_view s);
std::string expand(std::string_view s, const t_store &store, int status);

std::string remove_redirections(std::string s);

// A redirection a piece asks for: an operator word ("<", "<<", ">" or ">>") and the word after
// it without its quotes.
struct t_redirection {
  std::string op;
  std::string target;
};
// The redirections of a piece's words (split at unquoted spaces), left to right.
std::vector<t_redirection> redirections(const std::vector<std::string> &words);
// A piece's own words, once its redirections are cut out, without their quotes.
std::vector<std::string> command_words(const std::string &piece);

}  // namespace rules
