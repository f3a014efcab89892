/*
 * Lists the store as declarations when given no words; otherwise each word is split into a key and
 * an optional value, its key is checked, and the pair is stored. The split only reads the store,
 * so a refused word leaves it untouched. The listing goes to the command's output, while refusals
 * go to descriptor 2 and make the status 1.
 */
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "builtins/builtins.h"
#include "output/output.h"

namespace {

struct t_assignment {
  std::string key;
  // An empty text is still a value: "A=" carries one, while a bare "A" with no stored value
  // carries none.
  std::optional<std::string> value;
};

void print_export(const t_env_store &env, t_output &output);
int add_export(t_env_store &env, const std::string &word, t_output &errors);
std::optional<t_assignment> bare_name(const t_env_store &env, const std::string &word);
std::optional<t_assignment> set_key_value_export(const t_env_store &env, std::string_view word);
std::optional<std::string> present_value(const t_env_store &env, std::string_view key);
int error(std::string_view word, t_output &errors);

}  // namespace

int kw_export(t_env_store &env, std::span<const std::string> args, t_output &out) {
  if (args.empty()) {
    print_export(env, out);
    return 0;
  }
  t_output errors(2);
  int result = 0;
  // The status stays 1 once a word is refused, yet later words are still handled: "=x B=2" stores
  // B and returns 1.
  for (const std::string &word : args) result |= add_export(env, word, errors);
  return result;
}

namespace {

void print_export(const t_env_store &env, t_output &output) {
  for (const t_env &var : env) {
    output << "declare -x " << var.key;
    if (var.value) output << "=\"" << *var.value << '"';
    output << '\n';
  }
}

// 0 when the word was taken, 1 when it was refused.
int add_export(t_env_store &env, const std::string &word, t_output &errors) {
  std::optional<t_assignment> assignment =
      word.find('=') == std::string::npos ? bare_name(env, word) : set_key_value_export(env, word);
  if (!assignment || possible_key(assignment->key) == t_key_kind::not_a_name)
    return error(word, errors);
  create_value_by_key(std::move(assignment->key), std::move(assignment->value), env);
  return 0;
}

// A bare name keeps the value it has; "NAME+" without "=" has nothing to append.
std::optional<t_assignment> bare_name(const t_env_store &env, const std::string &word) {
  if (possible_key(word) == t_key_kind::name_then_plus) return std::nullopt;
  return t_assignment{word, present_value(env, word)};
}

// NAME=text, or NAME+=text which appends text to what NAME holds. The name is checked by the
// caller: here only an empty one is refused.
std::optional<t_assignment> set_key_value_export(const t_env_store &env, std::string_view word) {
  // The first "=" splits the word, so "A=b=c" gives the key "A" and the text "b=c".
  std::size_t equals = word.find('=');
  std::string key(word.substr(0, equals));
  if (key.empty()) return std::nullopt;
  std::string text(word.substr(equals + 1));
  if (possible_key(key) != t_key_kind::name_then_plus)
    return t_assignment{std::move(key), std::move(text)};
  // The key still ends in "+" here; with A holding "x", "A+=y" looks up "A" and yields "xy".
  key.pop_back();
  std::optional<std::string> value = present_value(env, key);
  if (!value) return t_assignment{std::move(key), std::move(text)};
  value->append(text);
  return t_assignment{std::move(key), std::move(value)};
}

std::optional<std::string> present_value(const t_env_store &env, std::string_view key) {
  const std::string *value = get_value_by_key(key, env);
  if (value == nullptr) return std::nullopt;
  // A copy, so appending to it changes nothing in the store until the pair is stored.
  return *value;
}

int error(std::string_view word, t_output &errors) {
  errors << "bash: export: `" << word << "': not a valid identifier\n";
  return 1;
}

}  // namespace
