// The environment store: variables sorted by name (bytes compared as signed chars).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct t_env {
  std::string key;
  std::optional<std::string> value;  // none for a name exported without "="
  bool original = false;             // built from the inherited environment
};

// Sorted by kw_strcmp of the keys; only the inherited environment brings in equal keys,
// the later inherited one first.
using t_env_store = std::vector<t_env>;

// Builds the store from an inherited table of "name=value" strings (null-terminated).
t_env_store init_env(char **env);
// Inserts var before the first record whose key is not smaller than its own.
void add_sort(t_env_store &head, t_env var);
// The value of the first record named key; null when there is none or it has no value.
// Borrowed: any change to the store may move it, so copy it before changing the store.
const std::string *get_value_by_key(std::string_view key, const t_env_store &head);
// Replaces the value of the first record named key: 0, or 1 when there is none.
int set_value_by_key(std::string_view key, std::optional<std::string> value, t_env_store &head);
// Replaces the value, or creates a record with original false: 0.
int create_value_by_key(std::string key, std::optional<std::string> value, t_env_store &head);
// Removes the first record named key: 0, or 1 when there is none.
int delete_by_key(std::string_view key, t_env_store &head);
// "name=value" for every record with a value, in store order.
std::vector<std::string> env_to_strs(const t_env_store &head);
// 0 not a valid name, 1 a valid name, 2 a valid name followed by one "+".
int possible_key(std::string_view key);
