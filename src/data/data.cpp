#include "data/data.h"

namespace {

class t_no_lines final : public t_line_feed {};

}  // namespace

t_line_feed &kw_no_lines() {
  static t_no_lines none;
  return none;
}

namespace {

// Made before main, so before the hangup's handler can reach its line.
t_data data;

}  // namespace

t_data &kw_get_data() {
  return data;
}

t_line_run &kw_line_run() {
  return data.line;
}
