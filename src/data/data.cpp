#include "data/data.h"

namespace {

class t_no_lines final : public t_line_feed {};

}  // namespace

t_line_feed &kw_no_lines() {
  static t_no_lines none;
  return none;
}

t_data &kw_get_data() {
  static t_data data;
  return data;
}
