/*
 * Tests the shell's variable store: building it from an inherited table, keeping it sorted,
 * looking up, changing and removing names, and turning it back into "NAME=value" strings. Most
 * tests build a store through store_of, change it with the store functions and compare the keys in
 * order or the resulting strings. Order matters throughout, as it decides where a name is inserted
 * and which of several equal names is found. Later tests watch the table the store keeps for
 * started programs, which has to follow each change, and the last group judges which texts may
 * serve as names.
 */
#include "env/env.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "libkwx/extra/extra.h"

namespace {

// The inherited environment as a null-terminated table, the form the shell is given.
class t_inherited {
 public:
  // The strings are all in place before the first pointer is taken. Short strings keep their bytes
  // inside the object, so adding to or moving entries_ afterwards would leave table_ pointing at
  // old places.
  explicit t_inherited(std::vector<std::string> entries) : entries_(std::move(entries)) {
    for (std::string &entry : entries_) table_.push_back(entry.data());
    table_.push_back(nullptr);
  }
  char **table() { return table_.data(); }

 private:
  std::vector<std::string> entries_;
  std::vector<char *> table_;
};

// The inherited table is gone when this returns, so the store has to hold its own copies of the
// names and values for the tests to read.
t_env_store store_of(std::vector<std::string> entries) {
  t_inherited inherited(std::move(entries));
  return init_env(inherited.table());
}

std::vector<std::string> keys_of(const t_env_store &store) {
  std::vector<std::string> keys;
  for (const t_env &var : store) keys.push_back(var.key);
  return keys;
}

std::string value_of(std::string_view key, const t_env_store &store) {
  const std::string *value = get_value_by_key(key, store);
  return value ? *value : "<none>";
}

TEST(InitEnv, SplitsEachEntryAtItsFirstEquals) {
  // "=x" has an empty name and sorts first. "NOEQ" has no equals sign and gets an empty value, not
  // a missing one, so it differs from a name stored with nullopt.
  const t_env_store store = store_of({"A=B=C", "E=", "=x", "NOEQ", "P=a b"});
  ASSERT_EQ(keys_of(store), (std::vector<std::string>{"", "A", "E", "NOEQ", "P"}));
  EXPECT_EQ(store[0].value, "x");
  EXPECT_EQ(store[1].value, "B=C");
  EXPECT_EQ(store[2].value, "");
  EXPECT_EQ(store[3].value, "");
  EXPECT_EQ(store[4].value, "a b");
  for (const t_env &var : store) EXPECT_TRUE(var.original) << var.key;
}

TEST(InitEnv, SortsBySignedBytes) {
  const t_env_store store = store_of({"path=1", "b=2", "PATH=3", "\x80x=4", "PATHS=5", "_=6"});
  // As a signed byte 0x80 is -128 and comes before 'P', which is 80. '_' is 95 and falls between
  // the capitals and the small letters.
  EXPECT_EQ(keys_of(store), (std::vector<std::string>{"\x80x", "PATH", "PATHS", "_", "b", "path"}));
}

// The end of a name counts as a 0 byte, as in kw_strcmp: a name followed by a byte above 0x7F
// comes before the name alone, a name followed by an ASCII byte after it.
TEST(StoreOrder, IsTheOrderOfKwStrcmpWhicheverWayTheNamesCameIn) {
  // Worked out with signed bytes: 0xC3 is -61, below the 0 that ends a name, so "AB" followed by
  // 0xC3 comes before "AB", while "ABC" comes after it because 'C' is 67. For the same reason a
  // name starting with 0xC3 comes before even the empty name.
  const std::vector<std::string> sorted = {"\xc3\xa9t\xc3\xa9", "", "A", "AB\xc3\xa9", "AB", "ABC"};
  const std::vector<std::pair<std::string, std::string>> inherited = {
      {"AB", "1"},  {"AB\xc3\xa9", "2"}, {"", "3"}, {"\xc3\xa9t\xc3\xa9", "4"},
      {"ABC", "5"}, {"A", "6"}};
  std::vector<std::string> entries;
  t_env_store created;
  for (const auto &[key, value] : inherited) {
    entries.push_back(key + "=" + value);
    // The same names go in one at a time here and all at once through init_env below; both ways
    // must end in one order, or a lookup that relies on the order could miss a name.
    add_sort(created, t_env{key, value, false});
  }
  const t_env_store from_start = store_of(entries);
  EXPECT_EQ(keys_of(from_start), sorted);
  EXPECT_EQ(keys_of(created), sorted);
  for (std::size_t i = 1; i < sorted.size(); ++i)
    EXPECT_LT(kw_strcmp(sorted[i - 1].c_str(), sorted[i].c_str()), 0) << i;
  // Every name is found where the order put it.
  for (const auto &[key, value] : inherited) {
    EXPECT_EQ(value_of(key, from_start), value) << key;
    EXPECT_EQ(value_of(key, created), value) << key;
  }
  EXPECT_EQ(env_to_strs(from_start), (std::vector<std::string>{"\xc3\xa9t\xc3\xa9=4", "=3", "A=6",
                                                               "AB\xc3\xa9=2", "AB=1", "ABC=5"}));
}

TEST(InitEnv, EmptyEnvironment) {
  t_env_store store = store_of({});
  EXPECT_TRUE(store.empty());
  EXPECT_EQ(get_value_by_key("PATH", store), nullptr);
  EXPECT_TRUE(env_to_strs(store).empty());
  // Creation has to work on a store that never held anything, with no neighbour to be placed
  // beside.
  EXPECT_EQ(create_value_by_key("A", "1", store), 0);
  EXPECT_EQ(env_to_strs(store), (std::vector<std::string>{"A=1"}));
}

TEST(InitEnv, LaterDuplicateStandsFirstAndIsTheOneFound) {
  t_env_store store = store_of({"X=first", "A=a", "X=second", "Z=z", "X=third"});
  ASSERT_EQ(keys_of(store), (std::vector<std::string>{"A", "X", "X", "X", "Z"}));
  EXPECT_EQ(store[1].value, "third");
  EXPECT_EQ(store[2].value, "second");
  EXPECT_EQ(store[3].value, "first");
  EXPECT_EQ(value_of("X", store), "third");

  EXPECT_EQ(set_value_by_key("X", "changed", store), 0);
  // Only the first of the equal names is changed; the ones behind it keep their values.
  EXPECT_EQ(store[1].value, "changed");
  EXPECT_EQ(store[2].value, "second");

  // Each removal takes one entry and uncovers the next: after "changed" goes, "second" is found,
  // then "first". The fourth call finds none and returns 1.
  EXPECT_EQ(delete_by_key("X", store), 0);
  EXPECT_EQ(value_of("X", store), "second");
  EXPECT_EQ(delete_by_key("X", store), 0);
  EXPECT_EQ(value_of("X", store), "first");
  EXPECT_EQ(delete_by_key("X", store), 0);
  EXPECT_EQ(delete_by_key("X", store), 1);
  EXPECT_EQ(keys_of(store), (std::vector<std::string>{"A", "Z"}));
}

TEST(AddSort, InsertsBeforeTheFirstNameNotSmaller) {
  t_env_store store = store_of({"M=m", "C=c"});
  add_sort(store, t_env{"A", "first", false});
  add_sort(store, t_env{"Z", "last", false});
  add_sort(store, t_env{"M", "new", false});
  add_sort(store, t_env{"D", "d", false});
  EXPECT_EQ(keys_of(store), (std::vector<std::string>{"A", "C", "D", "M", "M", "Z"}));
  // The new M stands at index 3, before the inherited one at index 4, so a lookup finds the newer
  // value.
  EXPECT_EQ(store[3].value, "new");
  EXPECT_EQ(value_of("M", store), "new");
}

TEST(GetValueByKey, NoneForUnknownNamesAndNamesWithoutValue) {
  t_env_store store = store_of({"PATH=/bin", "EMPTY="});
  add_sort(store, t_env{"BARE", std::nullopt, false});
  EXPECT_EQ(value_of("PATH", store), "/bin");
  EXPECT_EQ(value_of("EMPTY", store), "");
  // The name is in the store but has no value, and the caller gets null just as for an unknown
  // name. EMPTY above gives a pointer to an empty string.
  EXPECT_EQ(get_value_by_key("BARE", store), nullptr);
  EXPECT_EQ(get_value_by_key("path", store), nullptr);
  // Names match only as a whole: neither a beginning of PATH nor a longer name starting with it
  // may find it.
  EXPECT_EQ(get_value_by_key("PAT", store), nullptr);
  EXPECT_EQ(get_value_by_key("PATHX", store), nullptr);
  EXPECT_EQ(get_value_by_key("", store), nullptr);
}

TEST(SetValueByKey, OnlyExistingNames) {
  t_env_store store = store_of({"A=1"});
  EXPECT_EQ(set_value_by_key("B", "2", store), 1);
  EXPECT_EQ(keys_of(store), (std::vector<std::string>{"A"}));
  // Setting nullopt takes the value away but leaves the entry and its original flag in place; the
  // lookup then gives null although the name still exists.
  EXPECT_EQ(set_value_by_key("A", std::nullopt, store), 0);
  EXPECT_EQ(get_value_by_key("A", store), nullptr);
  EXPECT_TRUE(store[0].original);
}

TEST(CreateValueByKey, KeepsTheFlagOnReplacementAndClearsItOnCreation) {
  t_env_store store = store_of({"HOME=/root", "USER=me"});
  EXPECT_EQ(create_value_by_key("HOME", "/home/other", store), 0);
  EXPECT_EQ(create_value_by_key("NEW", std::nullopt, store), 0);
  // Removing USER loses its flag with the entry. Creating it again makes a new entry whose flag is
  // false, whereas HOME was replaced in place and stays original.
  EXPECT_EQ(delete_by_key("USER", store), 0);
  EXPECT_EQ(create_value_by_key("USER", "again", store), 0);
  ASSERT_EQ(keys_of(store), (std::vector<std::string>{"HOME", "NEW", "USER"}));
  EXPECT_EQ(store[0].value, "/home/other");
  EXPECT_TRUE(store[0].original);
  EXPECT_FALSE(store[1].value);
  EXPECT_FALSE(store[1].original);
  EXPECT_EQ(store[2].value, "again");
  EXPECT_FALSE(store[2].original);
}

TEST(DeleteByKey, FirstMiddleAndLast) {
  t_env_store store = store_of({"A=1", "B=2", "C=3", "D=4"});
  EXPECT_EQ(delete_by_key("A", store), 0);
  EXPECT_EQ(delete_by_key("D", store), 0);
  // Case counts: "b" does not match B, so the call returns 1 and removes nothing.
  EXPECT_EQ(delete_by_key("b", store), 1);
  EXPECT_EQ(keys_of(store), (std::vector<std::string>{"B", "C"}));
  EXPECT_EQ(delete_by_key("B", store), 0);
  EXPECT_EQ(delete_by_key("C", store), 0);
  EXPECT_TRUE(store.empty());
  EXPECT_EQ(delete_by_key("C", store), 1);
}

TEST(EnvToStrs, StoreOrderAndNoEntryForANameWithoutValue) {
  t_env_store store = store_of({"Z=z", "A=a=b", "E="});
  create_value_by_key("M", "m", store);
  // The entry exists in the store but yields no string, unlike E, whose empty value still gives
  // "E=".
  create_value_by_key("BARE", std::nullopt, store);
  EXPECT_EQ(env_to_strs(store), (std::vector<std::string>{"A=a=b", "E=", "M=m", "Z=z"}));
}

// The table handed to programs is built once and kept; every kind of change must drop it.
// Each step changes a store whose table was built by the step before.
struct t_table_step {
  std::string change;
  // A plain function pointer, so the lambdas capture nothing and a step can act only on the store
  // passed to it.
  void (*apply)(t_env_store &store);
  std::vector<std::string> table;  // env_to_strs afterwards
};

TEST(EnvironmentTable, FollowsEveryChangeOfTheStore) {
  // The steps build on one another, and each expected table assumes those before it: "value given
  // back" needs the Z that the step before emptied. A step added or moved changes the tables of
  // the ones after it.
  const t_table_step steps[] = {
      {"inserted first",
       [](t_env_store &s) {
         add_sort(s, t_env{"A", "a", false});
       },
       {"A=a", "M=m", "Z=z"}},
      {"inserted last",
       [](t_env_store &s) {
         add_sort(s, t_env{"ZZ", "zz", false});
       },
       {"A=a", "M=m", "Z=z", "ZZ=zz"}},
      {"value replaced",
       [](t_env_store &s) { set_value_by_key("M", "new", s); },
       {"A=a", "M=new", "Z=z", "ZZ=zz"}},
      {"value taken away",
       [](t_env_store &s) { set_value_by_key("Z", std::nullopt, s); },
       {"A=a", "M=new", "ZZ=zz"}},
      {"value given back",
       [](t_env_store &s) { create_value_by_key("Z", "back", s); },
       {"A=a", "M=new", "Z=back", "ZZ=zz"}},
      {"created",
       [](t_env_store &s) { create_value_by_key("B", "", s); },
       {"A=a", "B=", "M=new", "Z=back", "ZZ=zz"}},
      {"created without value",
       [](t_env_store &s) { create_value_by_key("C", std::nullopt, s); },
       {"A=a", "B=", "M=new", "Z=back", "ZZ=zz"}},
      {"removed",
       [](t_env_store &s) { delete_by_key("A", s); },
       {"B=", "M=new", "Z=back", "ZZ=zz"}},
      {"replaced by a copy", [](t_env_store &s) { s = store_of({"C=c"}); }, {"C=c"}},
      {"copied from",
       [](t_env_store &s) {
         // Copied from a store whose strings have already been read. The insertion that follows
         // must show in the original and not in the copy.
         const t_env_store copy = s;
         add_sort(s, t_env{"D", "d", false});
         EXPECT_EQ(env_to_strs(copy), (std::vector<std::string>{"C=c"}));
       },
       {"C=c", "D=d"}},
      {"emptied", [](t_env_store &s) { s.clear(); }, {}},
      {"filled again", [](t_env_store &s) { create_value_by_key("E", "e", s); }, {"E=e"}},
  };
  t_env_store store = store_of({"Z=z", "M=m"});
  // Read before the loop as well, so that the first step, like the later ones, changes a store
  // already turned into strings.
  ASSERT_EQ(env_to_strs(store), (std::vector<std::string>{"M=m", "Z=z"}));
  for (const t_table_step &step : steps) {
    step.apply(store);
    EXPECT_EQ(env_to_strs(store), step.table) << step.change;
  }
}

TEST(EnvironmentTable, IsBuiltOnceWhileNothingChanges) {
  t_env_store store = store_of({"A=1", "B=2"});
  char *const *const table = store.environment();
  EXPECT_EQ(value_of("A", store), "1");
  EXPECT_EQ(keys_of(store), (std::vector<std::string>{"A", "B"}));
  // Looking up and iterating must not rebuild the table: the same address comes back, and the
  // pointer taken earlier can still be read below.
  EXPECT_EQ(store.environment(), table);
  EXPECT_STREQ(table[0], "A=1");
  EXPECT_STREQ(table[1], "B=2");
  EXPECT_EQ(table[2], nullptr);
}

// Short strings live inside their string object: a moved store must not point into the old one.
TEST(EnvironmentTable, AMovedStoreHasATableOfItsOwn) {
  t_env_store from = store_of({"A=1"});
  // Builds the table before the move; without it the source would have no pointers that could go
  // stale.
  ASSERT_STREQ(from.environment()[0], "A=1");
  t_env_store to = std::move(from);
  EXPECT_EQ(env_to_strs(to), (std::vector<std::string>{"A=1"}));
  t_env_store assigned;
  // Move assignment is a separate path from the move construction above. The strings of "to" have
  // just been read, so here too the source has been used before it is moved.
  assigned = std::move(to);
  EXPECT_EQ(env_to_strs(assigned), (std::vector<std::string>{"A=1"}));
}

struct key_case {
  std::string key;
  t_key_kind verdict;
};

class PossibleKey : public testing::TestWithParam<key_case> {};

TEST_P(PossibleKey, Verdict) {
  EXPECT_EQ(possible_key(GetParam().key), GetParam().verdict);
}

// A name starts with an ASCII letter or '_' and goes on with letters, digits or '_'. One '+' at
// the very end gives name_then_plus, even for "+" alone, where nothing precedes it; "A++" and
// "A+B" are refused. The literal "\x80" is split from "a" because 'a' is a hexadecimal digit and
// would be read as part of the escape.
INSTANTIATE_TEST_SUITE_P(
    Names, PossibleKey,
    testing::Values(
        key_case{"PATH", t_key_kind::name}, key_case{"_", t_key_kind::name},
        key_case{"a1", t_key_kind::name}, key_case{"_9", t_key_kind::name},
        key_case{"Ab_Z09", t_key_kind::name}, key_case{"1a", t_key_kind::not_a_name},
        key_case{"9", t_key_kind::not_a_name}, key_case{"A+", t_key_kind::name_then_plus},
        key_case{"+", t_key_kind::name_then_plus}, key_case{"a_1+", t_key_kind::name_then_plus},
        key_case{"1+", t_key_kind::not_a_name}, key_case{"A+B", t_key_kind::not_a_name},
        key_case{"A++", t_key_kind::not_a_name}, key_case{"A-B", t_key_kind::not_a_name},
        key_case{"A=", t_key_kind::not_a_name}, key_case{"", t_key_kind::not_a_name},
        key_case{"\xc3\xa9", t_key_kind::not_a_name}, key_case{"a\xff", t_key_kind::not_a_name},
        key_case{"\x80"
                 "a",
                 t_key_kind::not_a_name},
        key_case{"a b", t_key_kind::not_a_name}, key_case{"a$", t_key_kind::not_a_name}));

}  // namespace
