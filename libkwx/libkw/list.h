// The generic singly linked list of libkwx (C ABI).
#ifndef LIBKWX_LIBKW_LIST_H
#define LIBKWX_LIBKW_LIST_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct s_list {
  void *content;
  struct s_list *next;
} t_list;

t_list *kw_lstnew(void *content);
int kw_lstsize(t_list *lst);
t_list *kw_lstlast(t_list *lst);
void kw_lstadd_back(t_list **lst, t_list *new_node);
void kw_lstdelone(t_list *lst, void (*del)(void *));
// A null del releases nothing and leaves the head as it is, so a list whose content needs no
// freeing still takes a del.
void kw_lstclear(t_list **lst, void (*del)(void *));

#ifdef __cplusplus
}
#endif

#endif
