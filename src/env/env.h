// The environment store: variables sorted by name (bytes compared as signed chars).
#pragma once

#include <memory>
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
// the later inherited one first. The records are read through const iterators only: every
// change goes through the members below, which also drop the table handed to programs, so
// that table is built once and reused by every start until the store changes.
class t_env_store {
 public:
  using const_iterator = std::vector<t_env>::const_iterator;

  t_env_store() = default;
  // records must already stand in the store's order.
  explicit t_env_store(std::vector<t_env> records) : records_(std::move(records)) {}
  // The table points into its own block, so a copy or a move builds a table of its own.
  t_env_store(const t_env_store &other) : records_(other.records_) {}
  t_env_store(t_env_store &&other) noexcept : records_(std::move(other.records_)) {
    other.changed();
  }
  t_env_store &operator=(const t_env_store &other);
  t_env_store &operator=(t_env_store &&other) noexcept;

  const_iterator begin() const { return records_.begin(); }
  const_iterator end() const { return records_.end(); }
  std::size_t size() const { return records_.size(); }
  bool empty() const { return records_.empty(); }
  const t_env &operator[](std::size_t i) const { return records_[i]; }

  // The first record named key, or end().
  const_iterator find_first(std::string_view key) const;
  // Inserts var before the first record whose key is not smaller than its own.
  void insert_sorted(t_env var);
  void set_value(const_iterator at, std::optional<std::string> value);
  void erase(const_iterator at);
  void clear();

  // The environment a started program receives, null-terminated, for execve: "name=value"
  // for every record with a value, in store order. Valid until the store next changes.
  char *const *environment() const;

 private:
  // "name=value\0" strings laid end to end, and a pointer to the start of each.
  struct t_environment {
    std::string block;
    std::vector<char *> entries;
  };

  void fill_environment(t_environment &table) const;
  void changed() { environment_.reset(); }

  std::vector<t_env> records_;
  mutable std::unique_ptr<const t_environment> environment_;  // none until asked for after a change
};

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
// The strings of head.environment(): "name=value" for every record with a value, in store order.
std::vector<std::string> env_to_strs(const t_env_store &head);
// What a word is as a variable's name: "NAME+" is how export asks to append.
enum class t_key_kind { not_a_name, name, name_then_plus };
t_key_kind possible_key(std::string_view key);
