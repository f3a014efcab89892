// Redirection removal against its rules: nothing but characters of the piece, and no unquoted
// < or > left. Then the redirections of the piece's words are performed in a private
// directory (no / in any name, here-documents reading an ended input) and held against what
// they should do: the files made, the message, the status, the descriptors kept and none leaked.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>

#include "cmd/cmd.h"
#include "data/data.h"
#include "fuzz_support.h"
#include "line_rules.h"
#include "redirection/redirection.h"
#include "sandbox_rules.h"
#include "utils/quote.h"

namespace {

void check_removal(std::string_view piece);
void check_performed(std::string piece, const fuzz::t_sandbox &sandbox);

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::quiet_standard_input_and_output();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *bytes, std::size_t size) {
  static const fuzz::t_sandbox sandbox;
  const std::string piece = fuzz::line_of(bytes, size);
  check_removal(piece);
  check_performed(piece, sandbox);
  return 0;
}

namespace {

void check_removal(std::string_view piece) {
  std::string kept(piece);
  kw_remove_redirection(kept);
  fuzz::check(kept == rules::remove_redirections(std::string(piece)),
              "redirection removal follows the rules");
  const std::vector<int> states = rules::quote_states(kept);
  for (std::size_t i = 0; i < kept.size(); ++i)
    fuzz::check(states[i] != 0 || (kept[i] != '<' && kept[i] != '>'), "no unquoted < or > is left");
  std::size_t at = 0;
  for (char c : kept) {
    at = piece.find(c, at);
    fuzz::check(at != std::string_view::npos, "only characters of the piece are kept, in order");
    ++at;
  }
}

void check_performed(std::string piece, const fuzz::t_sandbox &sandbox) {
  std::replace(piece.begin(), piece.end(), '/', '_');
  const std::vector<std::string> words = kw_split_quoted(piece, ' ');
  std::set<std::string> files;
  const fuzz::t_redirected expected = fuzz::redirect(words, files);

  const int free_before = fuzz::lowest_free_descriptor();
  {
    t_data data;
    data.exit_code = 7;
    t_cmd cmd;
    fuzz::t_stderr_capture capture;
    int result = -1;
    sandbox.run_inside([&] { result = kw_set_redirection(data, cmd, piece); });
    const std::string message = capture.take();
    fuzz::check(result == (expected.failed ? 1 : 0), "the walk stops at the right redirection");
    fuzz::check(message == expected.message, "the message is the right one");
    fuzz::check(data.exit_code == (expected.failed ? 1 : 7), "a failure records 1");
    fuzz::check(fuzz::files_in(sandbox) == files, "exactly the output targets are made");
    if (result == 0) {
      fuzz::check(fuzz::holds(cmd.fd_in.redirected.get(), expected.input, sandbox),
                  "the last input counts");
      fuzz::check(fuzz::holds(cmd.fd_out.redirected.get(), expected.output, sandbox),
                  "the last output counts");
    }
  }
  fuzz::check(fuzz::lowest_free_descriptor() == free_before, "no descriptor is left open");
  sandbox.empty();
}

}  // namespace
