// vorn -c STRING and vorn FILE: the lines of a string or a script run through the stages of a
// typed line, with no prompt, no echo and no "exit"; standard input is left to the programs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "line_check.h"
#include "shell_session.h"

namespace vorn_e2e {
namespace {

constexpr char kUsage[] = "Usage: vorn [-il] [-c STRING | FILE [ARG...]]\n";

struct t_run_case {
  std::string name;
  std::vector<std::string> arguments;
  std::string out;
  std::string err;
  int status;
  // Files made in the shell's directory first, with their contents.
  std::map<std::string, std::string> files = {};
};

inline void PrintTo(const t_run_case &c, std::ostream *os) {
  *os << c.name;
}

t_script_result run(const t_run_case &c, std::string_view input = "",
                    t_input_kind kind = t_input_kind::file,
                    std::vector<std::string> environment = {}) {
  t_temp_dir directory;
  for (const auto &[name, text] : c.files) write_file(directory.path() / name, text);
  t_shell_options options;
  environment.push_back("HOME=/home/somebody");
  options.environment = environment_with(environment);
  options.directory = directory.path();
  options.arguments = c.arguments;
  return run_script(input, kind, options);
}

class CommandMode : public testing::TestWithParam<t_run_case> {};

// Nothing but what the programs and built-ins print: the shell's standard input is empty, so a
// shell that read it would show its prompt and "exit" for it.
void expect_answer(const t_script_result &result, const t_run_case &c) {
  EXPECT_EQ(result.out, c.out);
  EXPECT_EQ(result.err, c.err);
  EXPECT_EQ(result.status, c.status);
}

TEST_P(CommandMode, PrintsOnlyWhatItsLinesPrint) {
  expect_answer(run(GetParam()), GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Strings, CommandMode,
    testing::Values(
        t_run_case{"OneLine", {"-c", "echo hi"}, "hi\n", "", 0},
        t_run_case{"LinesInOrder", {"-c", "echo a\necho b | cat\nprintf c"}, "a\nb\nc", "", 0},
        t_run_case{"CarriageReturnEndsALine", {"-c", "echo a\recho b"}, "a\nb\n", "", 0},
        t_run_case{"LastStatus", {"-c", "true\nfalse"}, "", "", 1},
        t_run_case{"BuiltinsKeepTheStatus", {"-c", "false\necho x"}, "x\n", "", 1},
        t_run_case{"ExitWithItsNumberAndNoWord", {"-c", "exit 3\necho no"}, "", "", 3},
        t_run_case{"ExitsMessageStays",
                   {"-c", "exit abc"},
                   "",
                   "vorn: exit abc: numeric argument required",
                   1},
        t_run_case{"RefusedLineThenTheNext",
                   {"-c", "echo a |\necho after"},
                   "after\n",
                   "vorn: Pipe must be followed and preced by a command or redirection\n",
                   2},
        t_run_case{"MissingCommand",
                   {"-c", "nosuch-command"},
                   "",
                   "vorn: nosuch-command: command not found\n",
                   127},
        t_run_case{
            "ExpansionAndStatus", {"-c", "false\necho $? \"$HOME\""}, "1 /home/somebody\n", "", 1},
        // The body comes from the string, with no "> " prompts.
        t_run_case{"DocumentInTheString",
                   {"-c", "cat << E | tr a-z A-Z\nline $HOME\nE\necho after"},
                   "LINE /HOME/SOMEBODY\nafter\n",
                   "",
                   0},
        t_run_case{"DocumentToTheEnd", {"-c", "cat << E\nlast"}, "last\n", "", 0},
        t_run_case{"WordsAfterTheStringAreIgnored", {"-c", "echo hi", "name", "a"}, "hi\n", "", 0},
        t_run_case{"OptionsTogether", {"-lc", "echo hi"}, "hi\n", "", 0},
        t_run_case{"StringAfterOtherOptions", {"-c", "-l", "echo hi"}, "hi\n", "", 0},
        t_run_case{"EmptyString", {"-c", ""}, "", "", 0}),
    [](const auto &info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Scripts, CommandMode,
    testing::Values(
        t_run_case{"Plain", {"s"}, "a\nb\n", "", 0, {{"s", "echo a\necho b\n"}}},
        t_run_case{
            "InterpreterLineSkipped", {"s"}, "a\n", "", 0, {{"s", "#!/usr/bin/vorn\necho a\n"}}},
        // Only the first line names an interpreter.
        t_run_case{"LaterInterpreterLineRuns",
                   {"s"},
                   "a\n",
                   "vorn: #!x: command not found\n",
                   127,
                   {{"s", "echo a\n#!x\n"}}},
        t_run_case{"NoLastNewline", {"s"}, "a\n", "", 0, {{"s", "echo a"}}},
        t_run_case{"StatusOfTheLastLine", {"s"}, "", "", 7, {{"s", "sh -c 'exit 7'\n"}}},
        t_run_case{"Document",
                   {"s", "arg1", "arg2"},
                   "one\ntwo\n",
                   "",
                   0,
                   {{"s", "#!/usr/bin/vorn\ncat << END\none\nEND\necho two\n"}}},
        t_run_case{"AfterDoubleDash", {"--", "s"}, "a\n", "", 0, {{"s", "echo a\n"}}},
        t_run_case{"Missing",
                   {"no-such-script"},
                   "",
                   "vorn: no-such-script: No such file or directory\n",
                   127},
        t_run_case{"Directory", {"d/"}, "", "vorn: d/: Is a directory\n", 126, {{"d/f", ""}}}),
    [](const auto &info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(Options, CommandMode,
                         testing::Values(t_run_case{
                             "Version", {"--version"}, "vorn " VORN_VERSION "\n", "", 0}),
                         [](const auto &info) { return info.param.name; });

// Options the shell refuses: the message names the option as it was given.
const auto kRefusals = testing::Values(
    t_run_case{"UnknownLetter", {"-x"}, "", std::string("vorn: -x: invalid option\n") + kUsage, 2},
    t_run_case{"UnknownInACluster",
               {"-lq", "echo hi"},
               "",
               std::string("vorn: -q: invalid option\n") + kUsage,
               2},
    t_run_case{
        "UnknownWord",
        {"--bogus-and-longer-than-a-short-string"},
        "",
        std::string("vorn: --bogus-and-longer-than-a-short-string: invalid option\n") + kUsage,
        2},
    t_run_case{"StringMissing",
               {"-c"},
               "",
               std::string("vorn: -c: option requires an argument\n") + kUsage,
               2});

INSTANTIATE_TEST_SUITE_P(Refusals, CommandMode, kRefusals,
                         [](const auto &info) { return info.param.name; });

class RefusedOption : public testing::TestWithParam<t_run_case> {};

// Said in full, with its status, even when no allocation of the shell's can succeed.
TEST_P(RefusedOption, IsToldWithNoMemoryToHave) {
  expect_answer(run(GetParam(), "", t_input_kind::file,
                    {
                        "LD_PRELOAD=" VORN_FAIL_ALLOC_SHIM,
                        "VORN_FAIL_ALLOC=1",
                        "VORN_FAIL_ALLOC_RUN=1000000",
                        "VORN_FAIL_ALLOC_FROM_START=1",
                        // The shim stands before a sanitizer's runtime, which would refuse to
                        // start.
                        "ASAN_OPTIONS=verify_asan_link_order=0",
                    }),
                GetParam());
}

INSTANTIATE_TEST_SUITE_P(Options, RefusedOption, kRefusals,
                         [](const auto &info) { return info.param.name; });

TEST(CommandModeHelp, ShowsTheUsageOnStandardOutput) {
  const t_script_result result = run({"Help", {"--help"}, "", "", 0});
  EXPECT_EQ(result.out.substr(0, sizeof kUsage - 1), kUsage);
  EXPECT_NE(result.out.find("-c STRING"), std::string::npos);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
}

std::string random_bytes(std::size_t count) {
  std::mt19937 generator(12345);
  std::string bytes(count, '\0');
  for (char &byte : bytes) byte = static_cast<char>(generator());
  return bytes;
}

class CommandModeInput : public testing::TestWithParam<t_input_kind> {};

// Every byte of standard input reaches the program: the shell reads none of it.
TEST_P(CommandModeInput, ReachesTheProgramWhole) {
  const std::string data = random_bytes(3 << 20);
  t_temp_dir directory;
  t_shell_options options;
  options.directory = directory.path();
  options.arguments = {"-c", "cat > copy"};
  const t_script_result result = run_script(data, GetParam(), options);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(file_text(directory.path() / "copy"), data);
}

// Programs of consecutive lines share it: each goes on where the last one stopped.
TEST_P(CommandModeInput, IsSharedByTheProgramsOfConsecutiveLines) {
  const t_script_result result =
      run({"Shared", {"-c", "head -c 5\necho .\ncat"}, "", "", 0}, "hello world\n", GetParam());
  EXPECT_EQ(result.out, "hello.\n world\n");
  EXPECT_EQ(result.status, 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, CommandModeInput,
                         testing::Values(t_input_kind::file, t_input_kind::pipe,
                                         t_input_kind::socket));

// A script naming vorn on its first line runs as a program.
TEST(CommandModeScript, RunsAsAProgram) {
  t_temp_dir directory;
  write_file(directory.path() / "prog", std::string("#!") + VORN_BINARY + "\necho from $HOME\n");
  std::filesystem::permissions(directory.path() / "prog", std::filesystem::perms::owner_all);
  t_shell_options options;
  options.environment = environment_with({"HOME=/h"});
  options.directory = directory.path();
  options.arguments = {"-c", "./prog\necho $?"};
  const t_script_result ran = run_script("", t_input_kind::file, options);
  EXPECT_EQ(ran.out, "from /h\n0\n");
  EXPECT_EQ(ran.err, "");
}

// At a terminal too: no editor, no prompt, no echo, no "exit", no "> ".
TEST(CommandModeTerminal, ShowsOnlyWhatTheProgramsPrint) {
  t_shell_options options;
  options.arguments = {"-c", "echo hi\ncat << E\nbody\nE"};
  options.prompts = false;
  t_shell_session shell(options);
  EXPECT_EQ(shell.wait_exit(), 0);
  EXPECT_EQ(shell.output(), "hi\r\nbody\r\n");
  EXPECT_EQ(shell.error_output(), "");
}

// The shell has no handler of its own: Ctrl-C ends it with the program it runs, as it ends the
// program alone.
TEST(CommandModeTerminal, CtrlCEndsTheShellWithItsProgram) {
  t_shell_options options;
  options.arguments = {"-c", "sleep 100\necho not reached"};
  options.prompts = false;
  t_shell_session shell(options);
  shell.wait_for_system_call(SYS_wait4);
  shell.press_ctrl_c();
  const int status = shell.wait_end();
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGINT);
  EXPECT_EQ(shell.output().find("not reached"), std::string::npos);
}

// A login program names the shell "-vorn": with no argument it is the shell of a person.
TEST(CommandModeLogin, ADashedNameWithNoArgumentIsTheInteractiveShell) {
  t_shell_options options;
  options.name = "-vorn";
  t_shell_session shell(options);
  EXPECT_EQ(shell.type_line("echo hi"), "hi\n");
  shell.press_ctrl_d();
  EXPECT_EQ(shell.wait_exit(), 0);
}

TEST(CommandModeLogin, ADashedNameRunsACommandString) {
  t_temp_dir directory;
  t_shell_options options;
  options.name = "-vorn";
  options.directory = directory.path();
  options.arguments = {"-c", "echo hi"};
  const t_script_result result = run_script("", t_input_kind::file, options);
  EXPECT_EQ(result.out, "hi\n");
  EXPECT_EQ(result.status, 0);
}

}  // namespace
}  // namespace vorn_e2e
