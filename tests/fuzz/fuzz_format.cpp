// The formatter against its rules, over a small fixed store; the first byte sets the status.
// Shaping its own output again changes nothing, for the lines whose quotes are closed.
#include "fixed_store.h"
#include "format/format.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *bytes, std::size_t size) {
  if (size == 0) return 0;
  const t_data data = fuzz::data_with_store(static_cast<std::int8_t>(bytes[0]));
  const std::string line = fuzz::line_of(bytes + 1, size - 1);
  const std::string formatted = kw_formater(data, line);
  const std::string shaped = rules::shape(line);
  const bool blank = line.find_first_not_of(' ') == std::string::npos;
  const std::string expected =
      blank ? shaped : rules::expand(shaped, fuzz::fixed_store(), data.exit_code);
  fuzz::check(formatted == expected, "the shaped line follows the rules");

  const bool closed = rules::quote_states(line).back() == 0;
  if (closed && line.find('$') == std::string::npos)
    fuzz::check(kw_formater(data, formatted) == formatted, "shaping is idempotent");
  return 0;
}
