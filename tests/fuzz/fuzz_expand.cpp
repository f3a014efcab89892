// The expansion against its rules, over a small fixed store; the first byte sets the status.
#include "expand/env_fill.h"
#include "fixed_store.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *bytes, std::size_t size) {
  if (size == 0) return 0;
  const t_data data = fuzz::data_with_store(static_cast<std::int8_t>(bytes[0]));
  const std::string line = fuzz::line_of(bytes + 1, size - 1);
  const std::string expanded = kw_env_filler(data, line);
  fuzz::check(expanded == rules::expand(line, fuzz::fixed_store(), data.exit_code),
              "the expansion follows the rules");
  if (line.find('$') == std::string::npos)
    fuzz::check(expanded == line, "a text without $ comes back as it is");
  return 0;
}
