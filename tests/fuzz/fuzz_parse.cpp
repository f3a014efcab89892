// The command parser over a whole line, in a private directory that is also the only PATH
// entry (no / in the line, here-documents reading an ended input): the records made, their
// words, built-ins and programs, their descriptors, the files made, the messages and the
// status, held against the rules of splitting, redirections and lookup; no descriptor leaked.
#include <algorithm>
#include <array>
#include <set>

#include "data/data.h"
#include "env/env.h"
#include "fuzz_support.h"
#include "line_rules.h"
#include "parse/parse.h"
#include "sandbox_rules.h"

namespace {

struct t_record {
  std::vector<std::string> args;
  std::optional<std::string> executable;
  bool own_cmd = false;
  // A failed redirection: the record keeps its place in the pipeline, with nothing to run.
  bool dropped = false;
  fuzz::t_redirected redirected;
};

struct t_parsed {
  int result = 0;
  int status = 7;
  std::string messages;
  std::vector<t_record> records;
  std::set<std::string> files;
};

t_parsed expected_parse(std::string_view line, const fuzz::t_sandbox &sandbox);
void check_records(const t_data &data, const t_parsed &expected, const fuzz::t_sandbox &sandbox);

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::quiet_standard_input_and_output();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *bytes, std::size_t size) {
  static const fuzz::t_sandbox sandbox;
  std::string line = fuzz::line_of(bytes, size);
  std::replace(line.begin(), line.end(), '/', '_');
  const t_parsed expected = expected_parse(line, sandbox);

  const int free_before = fuzz::lowest_free_descriptor();
  {
    t_data data;
    data.exit_code = 7;
    add_sort(data.env, t_env{"PATH", sandbox.path().string(), true});
    fuzz::t_stderr_capture capture;
    int result = -1;
    sandbox.run_inside([&] { result = kw_cmds_parser(data, line); });
    const std::string messages = capture.take();
    fuzz::check(result == expected.result, "the line is refused when a lookup fails");
    fuzz::check(messages == expected.messages, "the messages of the line");
    fuzz::check(data.exit_code == expected.status, "the status of the line");
    fuzz::check(fuzz::files_in(sandbox) == expected.files, "exactly the output targets are made");
    check_records(data, expected, sandbox);
  }
  fuzz::check(fuzz::lowest_free_descriptor() == free_before, "no descriptor is left open");
  sandbox.empty();
  return 0;
}

namespace {

bool is_builtin(const std::string &name) {
  static const std::array<std::string, 7> kBuiltins = {"env",  "export", "echo", "unset",
                                                       "exit", "pwd",    "cd"};
  return std::find(kBuiltins.begin(), kBuiltins.end(), name) != kBuiltins.end();
}

// The lookup of a name in the sandbox, the only PATH entry, where nothing but directories may be
// executed: ".", ".." and, for the empty name, the entry itself. None after its message and
// status.
std::optional<std::string> lookup(const std::string &name, const fuzz::t_sandbox &sandbox,
                                  t_parsed &parsed) {
  if (name.starts_with('.')) {
    if (name == "." || name == "..") return name;
    const bool exists = parsed.files.count(name) != 0;
    parsed.status = exists ? 126 : 127;
    parsed.messages += exists ? "vorn: " + name + ": permission denied\n"
                              : "vorn: " + name + " bash: No such file or directery\n";
    return std::nullopt;
  }
  if (name.empty()) return sandbox.path().string() + "/";
  parsed.status = 127;
  parsed.messages += "vorn: " + name + ": command not found\n";
  return std::nullopt;
}

t_parsed expected_parse(std::string_view line, const fuzz::t_sandbox &sandbox) {
  t_parsed parsed;
  for (const std::string &piece : rules::split(line, '|')) {
    t_record record;
    record.redirected = fuzz::redirect(rules::split(piece, ' '), parsed.files);
    parsed.messages += record.redirected.message;
    if (record.redirected.failed) {
      parsed.status = 1;
      record.dropped = true;
      parsed.records.push_back(record);
      continue;
    }
    for (const std::string &word : rules::split(rules::remove_redirections(piece), ' '))
      record.args.push_back(rules::remove_quotes(word));
    if (!record.args.empty()) {
      record.own_cmd = is_builtin(record.args[0]);
      record.executable = record.own_cmd ? record.args[0] : lookup(record.args[0], sandbox, parsed);
      if (!record.executable) {
        parsed.result = 1;
        return parsed;
      }
    }
    parsed.records.push_back(record);
  }
  return parsed;
}

// A record's side holds its own redirection, and no pipe yet; a record without words has closed
// its own.
void check_descriptors(const t_cmd &cmd, const t_record &record, const fuzz::t_sandbox &sandbox) {
  const bool words = !record.args.empty();
  const std::optional<std::string> input = words ? record.redirected.input : std::nullopt;
  const std::optional<std::string> output = words ? record.redirected.output : std::nullopt;
  fuzz::check(fuzz::holds(cmd.fd_in.redirected.get(), input, sandbox),
              "the input redirection is held");
  fuzz::check(fuzz::holds(cmd.fd_out.redirected.get(), output, sandbox),
              "the output redirection is held");
  fuzz::check(!cmd.fd_in.piped && !cmd.fd_out.piped, "pipes are made when the line runs");
}

void check_records(const t_data &data, const t_parsed &expected, const fuzz::t_sandbox &sandbox) {
  fuzz::check(data.cmds.size() == expected.records.size(), "one record per piece kept");
  for (std::size_t i = 0; i < data.cmds.size(); ++i) {
    const t_cmd &cmd = data.cmds[i];
    const t_record &record = expected.records[i];
    fuzz::check(cmd.args == record.args, "the words of a record");
    fuzz::check(cmd.executable == record.executable, "the executable of a record");
    fuzz::check(cmd.own_cmd == record.own_cmd, "built-ins are told from programs");
    fuzz::check(cmd.dropped == record.dropped, "a command whose redirection failed is dropped");
    if (expected.result == 0) check_descriptors(cmd, record, sandbox);
  }
}

}  // namespace
