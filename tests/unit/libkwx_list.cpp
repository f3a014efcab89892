#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "libkwx/extra/extra.h"
#include "libkwx/libkw/list.h"
#include "libkwx_capture.h"

namespace {

// Records every content handed to the release function, in order, and frees nothing: the
// contents of these lists are ints of the test.
std::vector<void *> released;
void record_release(void *content) {
  released.push_back(content);
}

class KwList : public ::testing::Test {
 protected:
  void SetUp() override { released.clear(); }
  // Frees whatever head still reaches, so a test must leave head null or at a live node. The
  // release function is needed even though the ints are not freed: with a null one the nodes would
  // stay allocated.
  void TearDown() override { kw_lstclear(&head, record_release); }

  // Appends a node per content, giving the nodes.
  std::vector<t_list *> build(std::vector<void *> contents) {
    std::vector<t_list *> nodes;
    for (void *content : contents) {
      nodes.push_back(kw_lstnew(content));
      kw_lstadd_back(&head, nodes.back());
    }
    return nodes;
  }

  int a = 1, b = 2, c = 3;
  t_list *head = nullptr;
};

TEST_F(KwList, NewNodeHoldsItsContentAlone) {
  t_list *node = kw_lstnew(&a);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->content, &a);
  EXPECT_EQ(node->next, nullptr);
  head = node;
}

TEST_F(KwList, SizeAndLast) {
  EXPECT_EQ(kw_lstsize(nullptr), 0);
  EXPECT_EQ(kw_lstlast(nullptr), nullptr);
  std::vector<t_list *> nodes = build({&a});
  EXPECT_EQ(kw_lstsize(head), 1);
  EXPECT_EQ(kw_lstlast(head), nodes[0]);
  // nodes now holds just the two added nodes while head reaches three, so nodes[1] is the last of
  // the whole list.
  nodes = build({nullptr, &b});
  EXPECT_EQ(kw_lstsize(head), 3);  // a node without content counts too
  EXPECT_EQ(kw_lstlast(head), nodes[1]);
}

TEST_F(KwList, AddBack) {
  kw_lstadd_back(&head, nullptr);
  EXPECT_EQ(head, nullptr);
  t_list *first = kw_lstnew(&a);
  kw_lstadd_back(&head, first);
  EXPECT_EQ(head, first);
  kw_lstadd_back(nullptr, first);
  EXPECT_EQ(kw_lstsize(head), 1);
  // A node brings the chain hanging from it.
  t_list *second = kw_lstnew(&b);
  second->next = kw_lstnew(&c);
  kw_lstadd_back(&head, second);
  EXPECT_EQ(kw_lstsize(head), 3);
  EXPECT_EQ(head->next, second);
  EXPECT_EQ(kw_lstlast(head)->content, &c);
}

TEST_F(KwList, DeloneReleasesOnlyNonNullContent) {
  kw_lstdelone(kw_lstnew(nullptr), record_release);
  EXPECT_TRUE(released.empty());
  std::vector<t_list *> nodes = build({&a, &b});
  // head moves on before the first node is deleted; otherwise TearDown would walk through freed
  // memory.
  head = nodes[1];
  kw_lstdelone(nodes[0], record_release);
  EXPECT_EQ(released, std::vector<void *>{&a});
  EXPECT_EQ(head->content, &b);  // the next node is left alone
  kw_lstdelone(nullptr, record_release);
  kw_lstdelone(head, nullptr);
  EXPECT_EQ(head->content, &b);  // nothing is freed without a release function
}

TEST_F(KwList, ClearReleasesInOrderAndEmptiesTheHead) {
  build({&a, nullptr, &b, &c});
  kw_lstclear(&head, record_release);
  EXPECT_EQ(head, nullptr);
  // Four nodes were cleared but three contents recorded, as the null one is not passed to the
  // release function.
  EXPECT_EQ(released, (std::vector<void *>{&a, &b, &c}));
  // The head is ready for a new list.
  build({&c});
  EXPECT_EQ(kw_lstsize(head), 1);
}

TEST_F(KwList, ClearWithoutReleaseFunctionKeepsEveryNode) {
  std::vector<t_list *> nodes = build({&a, &b});
  kw_lstclear(&head, nullptr);
  EXPECT_EQ(head, nodes[0]);
  EXPECT_EQ(kw_lstsize(head), 2);
  EXPECT_EQ(nodes[0]->next, nodes[1]);
  kw_lstclear(nullptr, record_release);
  EXPECT_TRUE(released.empty());
}

// A heap string table of the given strings.
char **make_table(std::vector<const char *> strings) {
  // One slot more than there are strings, for the null that ends the table; no strings give a
  // table holding just that null.
  char **tab = static_cast<char **>(malloc((strings.size() + 1) * sizeof(char *)));
  for (size_t i = 0; i < strings.size(); ++i) tab[i] = strdup(strings[i]);
  tab[strings.size()] = nullptr;
  return tab;
}

class KwRelease : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!kwx_test::heap_accounting_available()) GTEST_SKIP() << kwx_test::kNeedsHeapAccounting;
    before = kwx_test::heap_in_use();
  }
  void expect_all_released() { EXPECT_EQ(kwx_test::heap_in_use(), before); }
  size_t before = 0;
};

TEST_F(KwRelease, FreerTab) {
  // The temporary vector is gone by the end of this statement, so it does not disturb the byte
  // count checked next.
  kw_freer_tab(make_table({"a", "bc", ""}));
  expect_all_released();
  kw_freer_tab(make_table({}));
  expect_all_released();
  kw_freer_tab(nullptr);
  expect_all_released();
}

TEST_F(KwRelease, FreerTabUltimate) {
  // The leading number counts the tables that follow, the null one included.
  kw_freer_tab_ultimate(3, make_table({"x", "y"}), nullptr, make_table({"z"}));
  expect_all_released();
  char **kept = make_table({"kept"});
  size_t with_kept = kwx_test::heap_in_use();
  // A count of 0 leaves kept untouched, so the later call with 1 can still free it.
  kw_freer_tab_ultimate(0, kept);
  EXPECT_EQ(kwx_test::heap_in_use(), with_kept);
  kw_freer_tab_ultimate(1, kept);
  expect_all_released();
}

TEST_F(KwRelease, FreerUltimate) {
  kw_freer_ultimate(3, strdup("one"), nullptr, malloc(40));
  expect_all_released();
}

TEST_F(KwRelease, CancelFreesTheEntriesMadeSoFar) {
  void **tab = static_cast<void **>(malloc(4 * sizeof(void *)));
  tab[0] = strdup("made");
  tab[1] = strdup("made too");
  tab[2] = reinterpret_cast<void *>(0x1);  // never made: must not be freed
  // With a count of 2, entries 0 and 1 are freed, then the table itself.
  EXPECT_EQ(kw_cancel(tab, 2), nullptr);
  expect_all_released();
  EXPECT_EQ(kw_cancel(static_cast<void **>(malloc(sizeof(void *))), 0), nullptr);
  expect_all_released();
  EXPECT_EQ(kw_cancel(nullptr, 3), nullptr);
}

}  // namespace
