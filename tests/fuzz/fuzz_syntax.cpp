// The syntax check against its rules: the same verdict, the same message, status 2 on a refusal.
#include "data/data.h"
#include "fuzz_support.h"
#include "line_rules.h"
#include "syntax/syntax.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *bytes, std::size_t size) {
  const std::string line = fuzz::line_of(bytes, size);
  t_data data;
  data.exit_code = 7;
  fuzz::t_stderr_capture capture;
  const t_syntax result = kw_syntax_verif(data, line);
  const std::string message = capture.take();

  const std::optional<std::string> refusal = rules::syntax_refusal(line);
  fuzz::check(result == (refusal ? t_syntax::refused : t_syntax::passes),
              "the verdict follows the rules");
  fuzz::check(message == refusal.value_or(""), "the message is the rule's");
  fuzz::check(data.exit_code == (refusal ? 2 : 7), "a refusal records 2, a pass nothing");
  return 0;
}
