/* A C program built against an installed libkwx through pkg-config: it includes each public
 * header as "libkwx/..." and uses a member of each part of the library. */
#include <stdlib.h>

#include "libkwx/extra/extra.h"
#include "libkwx/gnl/get_next_line.h"
#include "libkwx/libkw/libkw.h"
#include "libkwx/libkw/list.h"
#include "libkwx/printf/kw_printf.h"

int main(void) {
  char **words = kw_split("one  two three", ' ');
  t_list *list = NULL;
  char *joined;
  int i;

  if (!words) return 1;
  for (i = 0; words[i]; i++) kw_lstadd_back(&list, kw_lstnew(words[i]));
  joined = kw_strmerger(3, words[0], "+", words[2]);
  /* Nothing is open on descriptor -1: the line reader has nothing to give. */
  kw_printf("%d words, %s, %x, %s\n", kw_lstsize(list), joined, 255,
            get_next_line(-1) ? "a line" : "no line");
  kw_lstclear(&list, free);
  free(words);
  free(joined);
  return kw_strcmp("a", "a");
}
