// A command dropped for a failed redirection keeps its place in its pipeline: the command before
// it writes into a pipe nobody reads, the one after it reads an empty input, and the shell's own
// input (the terminal, the rest of a script, the caller's data) is never handed to either.
#include <gtest/gtest.h>

#include <string>

#include "line_check.h"
#include "shell_session.h"

namespace vorn_e2e {
namespace {

const std::string kMissing = "vorn: missing: No such file or directory\n";
const std::string kUnwritable = "vorn: missing/x: Permission denied\n";

struct t_drop_case {
  std::string name;
  std::string line;
  std::string out;
  std::string err;
  int status;
};

void PrintTo(const t_drop_case &c, std::ostream *os) {
  *os << c.name;
}

const t_drop_case kDropCases[] = {
    {"FirstDroppedNextReadsNothing", "cat < missing | cat", "", kMissing, 0},
    {"FirstDroppedNextCountsNothing", "cat < missing | wc -c", "0\n", kMissing, 0},
    // A built-in's output into a dropped command goes nowhere.
    {"BuiltinIntoDropped", "echo leaked | cat > missing/x", "", kUnwritable, 1},
    {"BuiltinWithMoreIntoDropped", "export | cat < missing", "", kMissing, 1},
    // The last command's status is the pipeline's: the redirection's 1, not the program's 5.
    {"ProgramIntoDropped", "sh -c 'exit 5' | cat > missing/x", "", kUnwritable, 1},
    // More than a pipe holds: the writer ends on the broken pipe, it does not wait for a reader.
    {"LongWriterIntoDropped", "head -c 1000000 /dev/zero | cat < missing", "", kMissing, 1},
    {"AllDropped", "cat < missing | cat > missing/x", "", kMissing + kUnwritable, 1},
    {"SeveralDropped", "cat < missing | echo hi | cat > missing/x | wc -c", "0\n",
     kMissing + kUnwritable, 0},
};

class PipelineDrop : public testing::TestWithParam<t_drop_case> {};

// The caller's data on standard input is left to the line after the pipeline.
TEST_P(PipelineDrop, InCommandModeLeavesTheCallersData) {
  const t_drop_case &c = GetParam();
  t_shell_options options;
  options.arguments = {"-c", c.line + "\necho $?\ncat"};
  const t_script_result result = run_script("the caller's data\n", t_input_kind::pipe, options);
  EXPECT_EQ(result.out, c.out + std::to_string(c.status) + "\nthe caller's data\n");
  EXPECT_EQ(result.err, c.err);
  EXPECT_EQ(result.status, 0);
}

// The lines after the pipeline are still run as commands.
TEST_P(PipelineDrop, OffATerminalLeavesTheRestOfTheScript) {
  const t_drop_case &c = GetParam();
  t_temp_dir place;
  const std::string prompt = place.path().string() + "$ ";
  const t_script_result result = run_script(c.line + "\necho $?\necho after\n", t_input_kind::pipe,
                                            {.directory = place.path()});
  EXPECT_EQ(result.out, prompt + c.line + "\n" + c.out + prompt + "echo $?\n" +
                            std::to_string(c.status) + "\n" + prompt + "echo after\nafter\n" +
                            prompt + "exit\n");
  EXPECT_EQ(result.err, c.err);
  EXPECT_EQ(result.status, c.status);
}

// The next prompt comes without anything typed: nothing waits for the terminal.
TEST_P(PipelineDrop, AtATerminalGivesTheNextPrompt) {
  const t_drop_case &c = GetParam();
  t_shell_session shell;
  expect_line(shell, {c.line, c.out, c.err, c.status});
}

INSTANTIATE_TEST_SUITE_P(Pipelines, PipelineDrop, testing::ValuesIn(kDropCases),
                         [](const testing::TestParamInfo<t_drop_case> &info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace vorn_e2e
