#include "line_run/line_run.h"

namespace {

// Made before main, so before the hangup's handler can reach it.
t_line_run line;

}  // namespace

t_line_run &kw_line_run() {
  return line;
}
