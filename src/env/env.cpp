#include "env/env.h"

#include <algorithm>
#include <utility>

#include "libkwx/extra/extra.h"
#include "libkwx/libkw/libkw.h"

namespace {
t_env inherited_record(std::string_view entry);
bool key_before(const t_env &a, const t_env &b);
t_env_store::iterator find_first(std::string_view key, t_env_store &head);
t_env_store::const_iterator find_first(std::string_view key, const t_env_store &head);
bool is_name_char(char c);
}  // namespace

// A later inherited entry must stand before an earlier one of the same name, as if each had
// been inserted in turn: a stable sort of the entries taken in reverse order gives exactly that.
t_env_store init_env(char **env) {
  t_env_store head;
  for (char **entry = env; entry && *entry; ++entry) head.push_back(inherited_record(*entry));
  std::reverse(head.begin(), head.end());
  std::stable_sort(head.begin(), head.end(), key_before);
  return head;
}

void add_sort(t_env_store &head, t_env var) {
  const auto place = std::lower_bound(head.begin(), head.end(), var, key_before);
  head.insert(place, std::move(var));
}

const std::string *get_value_by_key(std::string_view key, const t_env_store &head) {
  const auto found = find_first(key, head);
  if (found == head.end() || !found->value) return nullptr;
  return &*found->value;
}

int set_value_by_key(std::string_view key, std::optional<std::string> value, t_env_store &head) {
  const auto found = find_first(key, head);
  if (found == head.end()) return 1;
  found->value = std::move(value);
  return 0;
}

// Never 1: a record that cannot be allocated throws std::bad_alloc, caught at the line's end.
int create_value_by_key(std::string key, std::optional<std::string> value, t_env_store &head) {
  const auto found = find_first(key, head);
  if (found != head.end()) {
    found->value = std::move(value);
    return 0;
  }
  add_sort(head, t_env{std::move(key), std::move(value), false});
  return 0;
}

int delete_by_key(std::string_view key, t_env_store &head) {
  const auto found = find_first(key, head);
  if (found == head.end()) return 1;
  head.erase(found);
  return 0;
}

// A name exported without a value has no "name=value" form, so a program never sees it.
std::vector<std::string> env_to_strs(const t_env_store &head) {
  std::vector<std::string> table;
  table.reserve(head.size());
  for (const t_env &var : head) {
    if (var.value) table.push_back(var.key + "=" + *var.value);
  }
  return table;
}

int possible_key(std::string_view key) {
  if (key.empty() || kw_isdigit(static_cast<unsigned char>(key.front()))) return 0;
  const std::string_view body = key.substr(0, key.size() - 1);
  if (!std::all_of(body.begin(), body.end(), is_name_char)) return 0;
  if (key.back() == '+') return 2;
  return is_name_char(key.back()) ? 1 : 0;
}

namespace {

// An entry without "=" is kept as a name with an empty value.
t_env inherited_record(std::string_view entry) {
  const std::size_t equals = entry.find('=');
  if (equals == std::string_view::npos) return t_env{std::string(entry), std::string(), true};
  return t_env{std::string(entry.substr(0, equals)), std::string(entry.substr(equals + 1)), true};
}

bool key_before(const t_env &a, const t_env &b) {
  return kw_strcmp(a.key.c_str(), b.key.c_str()) < 0;
}

// The first record named key: the store is sorted, so it is the lower bound of that name.
t_env_store::const_iterator find_first(std::string_view key, const t_env_store &head) {
  const t_env wanted{std::string(key), std::nullopt, false};
  const auto found = std::lower_bound(head.begin(), head.end(), wanted, key_before);
  if (found == head.end() || kw_strcmp(found->key.c_str(), wanted.key.c_str()) != 0) {
    return head.end();
  }
  return found;
}

t_env_store::iterator find_first(std::string_view key, t_env_store &head) {
  const auto found = find_first(key, std::as_const(head));
  return head.begin() + (found - head.cbegin());
}

bool is_name_char(char c) {
  return c == '_' || kw_isalnum(static_cast<unsigned char>(c));
}

}  // namespace
