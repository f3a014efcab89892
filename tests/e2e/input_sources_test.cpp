// Where the lines come from, as other programs hand them over: scripts with "\r\n" line ends,
// a program given as a script, a script that is the shell's own standard input, and a standard
// input left non-blocking.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "line_check.h"
#include "shell_session.h"

namespace vorn_e2e {
namespace {

// The lines of a script with a here-document and a status, with every line ended by end.
std::string script_with_ends(const std::string &end) {
  return "cat <<EOF" + end + "body" + end + "EOF" + end + "false" + end + "echo status $?" + end +
         "echo after" + end;
}

struct t_ends_case {
  const char *name;
  std::string end;
};

void PrintTo(const t_ends_case &c, std::ostream *os) {
  *os << c.name;
}

class LineEnds : public testing::TestWithParam<t_ends_case> {};

// Each of "\n", "\r" and "\r\n" ends a command line and a document line once: the delimiter
// matches, no empty line comes between two lines (each would set $? to 2), and $? is the
// line's before; built-ins keep the status.
TEST_P(LineEnds, EndCommandAndDocumentLinesAlike) {
  const std::string script = script_with_ends(GetParam().end);
  const std::string printed = "body\nstatus 1\nafter\n";
  t_shell_options command;
  command.arguments = {"-c", script};
  command.prompts = false;
  const t_script_result from_string = run_script("", t_input_kind::file, command);
  EXPECT_EQ(from_string.out, printed);
  EXPECT_EQ(from_string.err, "");
  EXPECT_EQ(from_string.status, 1);

  t_temp_dir directory;
  write_file(directory.path() / "script", script);
  t_shell_options file;
  file.arguments = {(directory.path() / "script").string()};
  file.prompts = false;
  const t_script_result from_file = run_script("", t_input_kind::file, file);
  EXPECT_EQ(from_file.out, printed);
  EXPECT_EQ(from_file.err, "");
  EXPECT_EQ(from_file.status, 1);

  for (const t_input_kind kind : {t_input_kind::file, t_input_kind::pipe}) {
    const t_script_result read = run_script(script, kind);
    EXPECT_NE(read.out.find("body\n"), std::string::npos) << read.out;
    EXPECT_NE(read.out.find("status 1\n"), std::string::npos) << read.out;
    EXPECT_NE(read.out.find("after\n"), std::string::npos) << read.out;
    EXPECT_EQ(read.err, "");
    EXPECT_EQ(read.status, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, LineEnds,
                         testing::Values(t_ends_case{"Newline", "\n"}, t_ends_case{"Return", "\r"},
                                         t_ends_case{"Pair", "\r\n"}),
                         [](const testing::TestParamInfo<t_ends_case> &info) {
                           return std::string(info.param.name);
                         });

// A pair that the shell's first read of a pipe (4 KB) cuts is still one line end, and the program
// started by the line reads from just after it.
TEST(LineEnds, APairCutBetweenReadsIsOneLineEnd) {
  t_shell_options options;
  options.arguments = {"/dev/stdin"};
  options.prompts = false;
  t_script_shell shell(t_input_kind::pipe, options);
  std::string line = "head -c 3";
  line.resize(4095, ' ');
  shell.feed(line + "\r\nabcecho after\r\n");
  const t_script_result result = shell.finish();
  EXPECT_EQ(result.out, "abcafter\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
}

// A "\r" that ended what the pipe held when its line ran, with a "\n" written only once the
// shell waits again: that "\n" still ends the line of the "\r", and a second one is a line of its
// own (an empty line, status 2).
struct t_late_newline_case {
  const char *name;
  std::vector<std::string> arguments;
  std::string later;
  std::string status;
};

void PrintTo(const t_late_newline_case &c, std::ostream *os) {
  *os << c.name;
}

class LateNewline : public testing::TestWithParam<t_late_newline_case> {};

TEST_P(LateNewline, EndsTheLineOfTheReturnBeforeIt) {
  t_shell_options options;
  options.arguments = GetParam().arguments;
  t_script_shell shell(t_input_kind::pipe, options);
  shell.feed("false\r");
  shell.wait_until_waiting();
  shell.feed(GetParam().later + "echo st=$?\n");
  const t_script_result result = shell.finish();
  EXPECT_NE(result.out.find("st=" + GetParam().status + "\n"), std::string::npos) << result.out;
  EXPECT_EQ(result.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, LateNewline,
    testing::Values(t_late_newline_case{"StandardInput", {}, "\n", "1"},
                    t_late_newline_case{"ScriptOnThePipe", {"/dev/stdin"}, "\n", "1"},
                    t_late_newline_case{"StandardInputEmptyLineAfter", {}, "\n\n", "2"},
                    t_late_newline_case{
                        "ScriptOnThePipeEmptyLineAfter", {"/dev/stdin"}, "\n\n", "2"}),
    [](const testing::TestParamInfo<t_late_newline_case> &info) { return info.param.name; });

// A program is no script: nothing of it runs and nothing is made in the current directory.
TEST(ProgramAsScript, IsRefused) {
  t_temp_dir directory;
  const std::filesystem::path copy = directory.path() / "true-copy";
  std::filesystem::copy_file("/bin/true", copy);
  t_shell_options options;
  options.directory = directory.path();
  options.arguments = {copy.string()};
  options.prompts = false;
  const t_script_result result = run_script("", t_input_kind::file, options);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "vorn: " + copy.string() + ": cannot execute binary file\n");
  EXPECT_EQ(result.status, 126);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory.path()),
                          std::filesystem::directory_iterator()),
            1);
}

// A 0 byte after the first line is only data, left out as ever.
TEST(ProgramAsScript, AZeroByteAfterTheFirstLineIsNoProgram) {
  t_temp_dir directory;
  write_file(directory.path() / "script", std::string("echo a\necho b\0c\n", 16));
  t_shell_options options;
  options.arguments = {(directory.path() / "script").string()};
  options.prompts = false;
  const t_script_result result = run_script("", t_input_kind::file, options);
  EXPECT_EQ(result.out, "a\nbc\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
}

// A script that is the shell's own standard input, on a pipe: every program reads exactly the
// bytes after its line, and every line after them runs whole.
TEST(ScriptOnStandardInput, IsSharedExactlyWithItsPrograms) {
  std::string script;
  std::string printed;
  for (int i = 0; i < 1000; ++i) {
    if (i % 100 == 50) {
      script += "head -c 3\nxyz";
      printed += "xyz";
      continue;
    }
    script += "echo line" + std::to_string(i) + "\n";
    printed += "line" + std::to_string(i) + "\n";
  }
  t_shell_options options;
  options.arguments = {"/dev/stdin"};
  options.prompts = false;
  const t_script_result result = run_script(script, t_input_kind::pipe, options);
  EXPECT_EQ(result.out, printed);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
}

// Left non-blocking by the parent, standard input is made blocking: a program that reads it
// waits for what comes later instead of failing.
TEST(NonBlockingInput, IsMadeBlockingForThePrograms) {
  t_shell_options options;
  options.nonblocking_input = true;
  t_script_shell shell(t_input_kind::pipe, options);
  shell.feed("cat\nfirst\n");
  shell.wait_for_output("first\n");
  shell.feed("second\n");
  const t_script_result result = shell.finish();
  EXPECT_NE(result.out.find("cat\nfirst\nsecond\n"), std::string::npos) << result.out;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
}

}  // namespace
}  // namespace vorn_e2e
