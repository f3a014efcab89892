// Redirection removal against its rules: nothing but characters of the piece, and no unquoted
// < or > left. Then the redirections of the piece's words are performed in a private
// directory (no / in any name, here-documents left out) and held against what they should
// do: the files made, the message, the status, the descriptors kept and none leaked.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>

#include "cmd/cmd.h"
#include "data/data.h"
#include "fuzz_support.h"
#include "line_rules.h"
#include "redirection/redirection.h"
#include "utils/quote.h"

namespace {

struct t_outcome {
  int result = 0;
  std::string message;
  std::set<std::string> files;
  std::optional<std::string> input;
  std::optional<std::string> output;
};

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

// A name that open can create in the working directory.
bool creatable(const std::string &name) {
  return !name.empty() && name != "." && name != ".." && name.size() <= 255;
}

// What the walk over words should do, the directory being empty at first.
t_outcome expected_outcome(const std::vector<std::string> &words) {
  t_outcome outcome;
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    const std::string &op = words[i];
    if (op != "<" && op != ">" && op != ">>") continue;
    const std::string target = rules::remove_quotes(words[i + 1]);
    std::optional<std::string> refusal;
    if (op == "<" && (target == "." || target == ".."))
      refusal = "Permission denied";
    else if (op == "<" && outcome.files.count(target) == 0)
      refusal = "No such file or directory";
    else if (op != "<" && !creatable(target))
      refusal = "Permission denied";
    if (refusal) {
      outcome.result = 1;
      outcome.message = "vorn: " + target + ": " + *refusal + "\n";
      return outcome;
    }
    if (op == "<") {
      outcome.input = target;
    } else {
      outcome.files.insert(target);
      outcome.output = target;
    }
  }
  return outcome;
}

std::set<std::string> files_in(const fuzz::t_sandbox &sandbox) {
  std::set<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(sandbox.path()))
    names.insert(entry.path().filename());
  return names;
}

// The slot holds a descriptor of the file name in the sandbox, or nothing when there is no name.
bool holds(int fd, const std::optional<std::string> &name, const fuzz::t_sandbox &sandbox) {
  if (!name) return fd == -1;
  struct stat of_fd, of_name;
  return fd > 2 && fstat(fd, &of_fd) == 0 &&
         stat((sandbox.path() / *name).c_str(), &of_name) == 0 && of_fd.st_ino == of_name.st_ino;
}

int lowest_free_descriptor() {
  const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  close(fd);
  return fd;
}

void check_performed(std::string piece, const fuzz::t_sandbox &sandbox) {
  std::replace(piece.begin(), piece.end(), '/', '_');
  std::vector<std::string> words = kw_split_quoted(piece, ' ');
  std::erase(words, "<<");
  const t_outcome expected = expected_outcome(words);

  const int free_before = lowest_free_descriptor();
  {
    t_data data;
    data.exit_code = 7;
    t_cmd cmd;
    fuzz::t_stderr_capture capture;
    int result = -1;
    sandbox.run_inside([&] { result = kw_set_redirection(data, cmd, words); });
    const std::string message = capture.take();
    fuzz::check(result == expected.result, "the walk stops at the right redirection");
    fuzz::check(message == expected.message, "the message is the right one");
    fuzz::check(data.exit_code == (expected.result ? 1 : 7), "a failure records 1");
    fuzz::check(files_in(sandbox) == expected.files, "exactly the output targets are made");
    if (result == 0) {
      fuzz::check(holds(cmd.fd_in.used(), expected.input, sandbox), "the last input counts");
      fuzz::check(holds(cmd.fd_out.used(), expected.output, sandbox), "the last output counts");
    }
  }
  fuzz::check(lowest_free_descriptor() == free_before, "no descriptor is left open");
  sandbox.empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *bytes, std::size_t size) {
  static const fuzz::t_sandbox sandbox;
  const std::string piece = fuzz::line_of(bytes, size);
  check_removal(piece);
  check_performed(piece, sandbox);
  return 0;
}
