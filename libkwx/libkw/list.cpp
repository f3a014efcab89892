#include "libkwx/libkw/list.h"

#include <stdlib.h>

// A node holding content; the content stays the caller's when the allocation fails.
t_list *kw_lstnew(void *content) {
  t_list *node = static_cast<t_list *>(malloc(sizeof(t_list)));
  if (!node) return nullptr;
  node->content = content;
  node->next = nullptr;
  return node;
}

int kw_lstsize(t_list *lst) {
  int size = 0;
  for (; lst; lst = lst->next) ++size;
  return size;
}

t_list *kw_lstlast(t_list *lst) {
  if (!lst) return nullptr;
  while (lst->next) lst = lst->next;
  return lst;
}

// Links new_node, with whatever chain hangs from it, after the last node.
void kw_lstadd_back(t_list **lst, t_list *new_node) {
  if (!lst || !new_node) return;
  if (!*lst)
    *lst = new_node;
  else
    kw_lstlast(*lst)->next = new_node;
}

// Releases one node; null content is not handed to del.
void kw_lstdelone(t_list *lst, void (*del)(void *)) {
  if (!lst || !del) return;
  if (lst->content) del(lst->content);
  free(lst);
}

// Releases every node from the head and leaves the head pointer null, ready for a new list.
void kw_lstclear(t_list **lst, void (*del)(void *)) {
  if (!lst || !del) return;
  while (*lst) {
    t_list *next = (*lst)->next;
    kw_lstdelone(*lst, del);
    *lst = next;
  }
}
