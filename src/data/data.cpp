/*
 * Builds the state record on the first call and hands every caller that same object.
 */
#include "data/data.h"

t_data &kw_get_data() {
  static t_data data;
  return data;
}
