#include "env/env.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "libkwx/libkw/libkw.h"

namespace {
t_env inherited_record(std::string_view entry);
bool key_before(std::string_view a, std::string_view b);
int signed_byte_at(std::string_view key, std::size_t i);
bool record_before(const t_env &a, const t_env &b);
bool is_name_char(char c);
}  // namespace

// A later inherited entry must stand before an earlier one of the same name, as if each had
// been inserted in turn: a stable sort of the entries taken in reverse order gives exactly that.
// The entries are sorted as views of their names, light to move, and each record is made once,
// in its place.
t_env_store init_env(char **env) {
  struct t_entry {
    std::string_view key;
    const char *text;
  };
  std::vector<t_entry> entries;
  for (char **entry = env; entry && *entry; ++entry) {
    const std::string_view text(*entry);
    entries.push_back(t_entry{text.substr(0, text.find('=')), *entry});
  }
  std::reverse(entries.begin(), entries.end());
  std::stable_sort(entries.begin(), entries.end(),
                   [](const t_entry &a, const t_entry &b) { return key_before(a.key, b.key); });
  std::vector<t_env> records;
  records.reserve(entries.size());
  for (const t_entry &entry : entries) records.push_back(inherited_record(entry.text));
  return t_env_store(std::move(records));
}

void add_sort(t_env_store &head, t_env var) {
  head.insert_sorted(std::move(var));
}

const std::string *get_value_by_key(std::string_view key, const t_env_store &head) {
  const auto found = head.find_first(key);
  if (found == head.end() || !found->value) return nullptr;
  return &*found->value;
}

int set_value_by_key(std::string_view key, std::optional<std::string> value, t_env_store &head) {
  const auto found = head.find_first(key);
  if (found == head.end()) return 1;
  head.set_value(found, std::move(value));
  return 0;
}

// Never 1: a record that cannot be allocated throws std::bad_alloc, caught at the line's end.
int create_value_by_key(std::string key, std::optional<std::string> value, t_env_store &head) {
  const auto found = head.find_first(key);
  if (found != head.end()) {
    head.set_value(found, std::move(value));
    return 0;
  }
  head.insert_sorted(t_env{std::move(key), std::move(value), false});
  return 0;
}

int delete_by_key(std::string_view key, t_env_store &head) {
  const auto found = head.find_first(key);
  if (found == head.end()) return 1;
  head.erase(found);
  return 0;
}

std::vector<std::string> env_to_strs(const t_env_store &head) {
  std::vector<std::string> table;
  for (char *const *entry = head.environment(); *entry != nullptr; ++entry)
    table.emplace_back(*entry);
  return table;
}

t_key_kind possible_key(std::string_view key) {
  if (key.empty() || kw_isdigit(static_cast<unsigned char>(key.front())))
    return t_key_kind::not_a_name;
  const std::string_view body = key.substr(0, key.size() - 1);
  if (!std::all_of(body.begin(), body.end(), is_name_char)) return t_key_kind::not_a_name;
  if (key.back() == '+') return t_key_kind::name_then_plus;
  return is_name_char(key.back()) ? t_key_kind::name : t_key_kind::not_a_name;
}

t_env_store &t_env_store::operator=(const t_env_store &other) {
  records_ = other.records_;
  changed();
  return *this;
}

t_env_store &t_env_store::operator=(t_env_store &&other) noexcept {
  records_ = std::move(other.records_);
  changed();
  other.changed();
  return *this;
}

// The store is sorted, so the first record of a name is the lower bound of that name.
t_env_store::const_iterator t_env_store::find_first(std::string_view key) const {
  const auto found = std::lower_bound(
      records_.begin(), records_.end(), key,
      [](const t_env &var, std::string_view wanted) { return key_before(var.key, wanted); });
  if (found == records_.end() || found->key != key) return records_.end();
  return found;
}

void t_env_store::insert_sorted(t_env var) {
  const auto place = std::lower_bound(records_.begin(), records_.end(), var, record_before);
  changed();
  records_.insert(place, std::move(var));
}

void t_env_store::set_value(const_iterator at, std::optional<std::string> value) {
  changed();
  records_[static_cast<std::size_t>(at - records_.cbegin())].value = std::move(value);
}

void t_env_store::erase(const_iterator at) {
  changed();
  records_.erase(at);
}

void t_env_store::clear() {
  changed();
  records_.clear();
}

// Kept behind a pointer, so the table, once built, never moves (a moved short string would leave
// its entry pointing at the old place); a failed build leaves no half table behind.
char *const *t_env_store::environment() const {
  if (!environment_) {
    auto table = std::make_unique<t_environment>();
    fill_environment(*table);
    environment_ = std::move(table);
  }
  return environment_->entries.data();
}

// A name exported without a value has no "name=value" form, so a program never sees it. The
// block is reserved to its final size first, so appending never moves what the entries
// point to.
void t_env_store::fill_environment(t_environment &table) const {
  std::size_t size = 0;
  std::size_t count = 0;
  for (const t_env &var : records_) {
    if (!var.value) continue;
    size += var.key.size() + var.value->size() + 2;
    ++count;
  }
  table.block.reserve(size);
  table.entries.reserve(count + 1);
  for (const t_env &var : records_) {
    if (!var.value) continue;
    table.entries.push_back(table.block.data() + table.block.size());
    table.block.append(var.key).append(1, '=').append(*var.value).append(1, '\0');
  }
  table.entries.push_back(nullptr);
}

namespace {

// An entry without "=" is kept as a name with an empty value.
t_env inherited_record(std::string_view entry) {
  const std::size_t equals = entry.find('=');
  if (equals == std::string_view::npos) return t_env{std::string(entry), std::string(), true};
  return t_env{std::string(entry.substr(0, equals)), std::string(entry.substr(equals + 1)), true};
}

// The order of kw_strcmp, on views that end without a terminator: bytes compared as signed
// chars, the end of a name as a 0 byte. So a name followed by a byte above 0x7F (negative)
// sorts before the name alone, which sorts before the name followed by an ASCII byte.
bool key_before(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  const auto differ = std::mismatch(a.begin(), a.begin() + common, b.begin()).first;
  const auto at = static_cast<std::size_t>(differ - a.begin());
  return signed_byte_at(a, at) < signed_byte_at(b, at);
}

int signed_byte_at(std::string_view key, std::size_t i) {
  return i < key.size() ? static_cast<signed char>(key[i]) : 0;
}

bool record_before(const t_env &a, const t_env &b) {
  return key_before(a.key, b.key);
}

bool is_name_char(char c) {
  return c == '_' || kw_isalnum(static_cast<unsigned char>(c));
}

}  // namespace
