// A parsed line prepared in a private directory that is also the only PATH entry (no / in the
// line, here-documents reading an ended input): each command's redirections, then its lookup,
// then the next command's. The records, their built-ins and programs, their descriptors, the
// files made, the messages and the status, held against the rules of redirections and lookup;
// no descriptor leaked.
#include <algorithm>
#include <array>
#include <set>

#include "data/data.h"
#include "env/env.h"
#include "fuzz_support.h"
#include "line_rules.h"
#include "parse/parse.h"
#include "prepare/prepare.h"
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

struct t_prepared_line {
  bool refused = false;
  int status = 7;
  std::string messages;
  std::vector<t_record> records;
  std::set<std::string> files;
};

t_prepared_line expected_preparing(std::string_view line, const fuzz::t_sandbox &sandbox);
void check_records(const t_data &data, const t_prepared_line &expected,
                   const fuzz::t_sandbox &sandbox);

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::quiet_standard_input_and_output();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *bytes, std::size_t size) {
  static const fuzz::t_sandbox sandbox;
  std::string line = fuzz::line_of(bytes, size);
  std::replace(line.begin(), line.end(), '/', '_');
  const t_prepared_line expected = expected_preparing(line, sandbox);

  const int free_before = fuzz::lowest_free_descriptor();
  {
    t_data data;
    data.exit_code = 7;
    add_sort(data.env, t_env{"PATH", sandbox.path().string(), true});
    fuzz::t_stderr_capture capture;
    t_prepared result = t_prepared::ready;
    data.line.cmds = kw_cmds_parser(line);
    sandbox.run_inside([&] { result = kw_cmds_preparer(data); });
    const std::string messages = capture.take();
    fuzz::check((result == t_prepared::line_refused) == expected.refused,
                "the line is refused when a lookup fails");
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
                                  t_prepared_line &prepared) {
  if (name.starts_with('.')) {
    if (name == "." || name == "..") return name;
    const bool exists = prepared.files.count(name) != 0;
    prepared.status = exists ? 126 : 127;
    prepared.messages += exists ? "vorn: " + name + ": permission denied\n"
                                : "vorn: " + name + " bash: No such file or directery\n";
    return std::nullopt;
  }
  if (name.empty()) return sandbox.path().string() + "/";
  prepared.status = 127;
  prepared.messages += "vorn: " + name + ": command not found\n";
  return std::nullopt;
}

// A record that refuses the line closes what it opened; those after it stay as parsed.
t_prepared_line expected_preparing(std::string_view line, const fuzz::t_sandbox &sandbox) {
  t_prepared_line prepared;
  for (const std::string &piece : rules::split(line, '|')) {
    t_record record;
    record.args = rules::command_words(piece);
    if (prepared.refused) {
      prepared.records.push_back(record);
      continue;
    }
    record.redirected = fuzz::redirect(rules::split(piece, ' '), prepared.files);
    prepared.messages += record.redirected.message;
    if (record.redirected.failed) {
      prepared.status = 1;
      record.dropped = true;
    } else if (!record.args.empty()) {
      record.own_cmd = is_builtin(record.args[0]);
      record.executable =
          record.own_cmd ? record.args[0] : lookup(record.args[0], sandbox, prepared);
      if (!record.executable) {
        prepared.refused = true;
        record.redirected = {};
      }
    }
    prepared.records.push_back(record);
  }
  return prepared;
}

// A record's side holds its own redirection, and no pipe yet; a record without words, or one
// dropped, has closed its own.
void check_descriptors(const t_cmd &cmd, const t_record &record, const fuzz::t_sandbox &sandbox) {
  const bool kept = !record.args.empty() && !record.dropped;
  const std::optional<std::string> input = kept ? record.redirected.input : std::nullopt;
  const std::optional<std::string> output = kept ? record.redirected.output : std::nullopt;
  fuzz::check(fuzz::holds(cmd.fd_in.redirected.get(), input, sandbox),
              "the input redirection is held");
  fuzz::check(fuzz::holds(cmd.fd_out.redirected.get(), output, sandbox),
              "the output redirection is held");
  fuzz::check(!cmd.fd_in.piped && !cmd.fd_out.piped, "pipes are made when the line runs");
}

void check_records(const t_data &data, const t_prepared_line &expected,
                   const fuzz::t_sandbox &sandbox) {
  fuzz::check(data.line.cmds.size() == expected.records.size(), "one record per piece kept");
  for (std::size_t i = 0; i < std::min(data.line.cmds.size(), expected.records.size()); ++i) {
    const t_cmd &cmd = data.line.cmds[i];
    const t_record &record = expected.records[i];
    fuzz::check(cmd.args == record.args, "the words of a record");
    fuzz::check(cmd.executable == record.executable, "the executable of a record");
    fuzz::check(cmd.own_cmd == record.own_cmd, "built-ins are told from programs");
    fuzz::check(cmd.dropped == record.dropped, "a command whose redirection failed is dropped");
    check_descriptors(cmd, record, sandbox);
  }
}

}  // namespace
