// Nothing of a dropped line runs: when memory fails anywhere in a line with a here-document,
// the document's body is still read to its delimiter and thrown away, never run as commands.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "line_check.h"
#include "shell_session.h"

namespace vorn_e2e {
namespace {

const std::string kBodyLine = "echo BODY-LINE-RAN";
const std::string kBodyRan = "BODY-LINE-RAN";

// Whether a line of text is exactly what the body line prints when it runs as a command (cat
// prints it with its "echo").
bool body_line_ran(const std::string &text) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line))
    if (line == kBodyRan || line.ends_with("$ " + kBodyRan)) return true;
  return false;
}

// A line too large to be shaped twice under the limit, with its document; "{words}" stands for
// 40 MB of words. The drop path finds the delimiter in the text as shaping and expansion write
// it, without the memory for the shaped line.
struct t_large_line_case {
  const char *name;
  std::string line;
};

void PrintTo(const t_large_line_case &c, std::ostream *os) {
  *os << c.name;
}

class DroppedLargeLine : public testing::TestWithParam<t_large_line_case> {};

TEST_P(DroppedLargeLine, ThrowsItsBodyAway) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers need the address space";
#endif
  std::string words;
  words.reserve(40 << 20);
  while (words.size() < (40 << 20)) words += " word";
  std::string line = GetParam().line;
  line.replace(line.find("{words}"), 7, words);
  t_shell_options options;
  options.environment = environment_with({"D=E", "X=<< E"});
  options.limits = {{RLIMIT_AS, 100000 * 1024}};
  const t_script_result result =
      run_script(line + "\n" + kBodyLine + "\nE\necho after\n", t_input_kind::file, options);
  EXPECT_FALSE(body_line_ran(result.out));
  // The shell goes on with the line after the delimiter.
  EXPECT_NE(result.out.find("$ echo after\nafter\n"), std::string::npos);
  EXPECT_EQ(result.err, "vorn: malloc failed\n");
  EXPECT_EQ(result.status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, DroppedLargeLine,
    testing::Values(t_large_line_case{"Plain", "cat <<E{words}"},
                    // The delimiter is expanded; its name ends at the quote.
                    t_large_line_case{"ExpandedDelimiter", "cat <<$D\"\"{words}"},
                    // A name runs to the next $, ? or quote: here to the end of the line, and
                    // has no value.
                    t_large_line_case{"NameToTheEnd", "cat <<E $N{words}"},
                    // A value brings in the operator and its delimiter.
                    t_large_line_case{"FromAValue", "cat $X\"\"{words}"},
                    t_large_line_case{"InAPipeline", "echo a{words} | cat <<'E' | cat"}),
    [](const testing::TestParamInfo<t_large_line_case> &info) { return info.param.name; });

// A delimiter too long to be held without memory: off a terminal the next lines could be its
// body, so the shell ends rather than run them.
TEST(DroppedLargeLine, WhoseDelimiterCannotBeHeldEndsTheShell) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers need the address space";
#endif
  const std::string stop(5000, 'E');
  std::string line = "cat <<" + stop;
  line.reserve(40 << 20);
  while (line.size() < (40 << 20)) line += " word";
  t_shell_options options;
  options.limits = {{RLIMIT_AS, 100000 * 1024}};
  const t_script_result result = run_script(
      line + "\n" + kBodyLine + "\n" + stop + "\necho after\n", t_input_kind::file, options);
  EXPECT_FALSE(body_line_ran(result.out));
  EXPECT_EQ(result.out.find("after"), std::string::npos);
  EXPECT_EQ(result.err,
            "vorn: malloc failed\nvorn: the here-documents of a dropped line cannot be skipped\n");
  EXPECT_EQ(result.status, 1);
}

// A line that cannot be held even once it is dropped, under a limit lower than the one above:
// nothing can find its documents, so off a terminal the shell ends instead of running them.
struct t_lost_line_case {
  const char *name;
  rlim_t limit_kb;
  // Where the script comes from: a file named as the argument, or standard input.
  bool as_argument;
  t_input_kind kind;
};

void PrintTo(const t_lost_line_case &c, std::ostream *os) {
  *os << c.name;
}

class LostLargeLine : public testing::TestWithParam<t_lost_line_case> {};

TEST_P(LostLargeLine, EndsTheShellBeforeItsDocument) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers need the address space";
#endif
  const t_lost_line_case &c = GetParam();
  const t_temp_dir scripts;
  const std::filesystem::path marker = scripts.path() / "MARK";
  std::string script = "cat << E > /dev/null ";
  script.resize(script.size() + (40 << 20), 'x');
  script += "\ntouch " + marker.string() + "\nE\necho after\n";
  t_shell_options options;
  options.limits = {{RLIMIT_AS, c.limit_kb * 1024}};
  if (c.as_argument) {
    write_file(scripts.path() / "script", script);
    options.arguments = {(scripts.path() / "script").string()};
  }
  const t_script_result result = run_script(c.as_argument ? "" : script, c.kind, options);
  EXPECT_FALSE(std::filesystem::exists(marker));
  EXPECT_EQ(result.out.find("after"), std::string::npos);
  EXPECT_EQ(result.err, "vorn: malloc failed\n");
  EXPECT_EQ(result.status, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, LostLargeLine,
    testing::Values(t_lost_line_case{"ScriptFile20000", 20000, true, t_input_kind::file},
                    t_lost_line_case{"ScriptFile50000", 50000, true, t_input_kind::file},
                    t_lost_line_case{"InputFile20000", 20000, false, t_input_kind::file},
                    t_lost_line_case{"InputFile50000", 50000, false, t_input_kind::file},
                    t_lost_line_case{"Pipe20000", 20000, false, t_input_kind::pipe},
                    t_lost_line_case{"Pipe50000", 50000, false, t_input_kind::pipe}),
    [](const testing::TestParamInfo<t_lost_line_case> &info) { return info.param.name; });

// The shim's report of a run: how many allocations the shell made.
unsigned long allocations_of(const std::filesystem::path &report) {
  std::istringstream words(file_text(report).value_or(""));
  std::string word;
  unsigned long count = 0;
  while (words >> word)
    if (word == "allocations") words >> count;
  return count;
}

struct t_sweep_case {
  const char *name;
  std::vector<std::string> arguments;
  t_input_kind kind;
  std::string input;
  // Counting starts with the shell's start, not with its first input.
  bool from_start;
};

void PrintTo(const t_sweep_case &c, std::ostream *os) {
  *os << c.name;
}

t_script_result run_failing(const t_sweep_case &c, unsigned long first,
                            const std::filesystem::path &report) {
  t_shell_options options;
  options.arguments = c.arguments;
  options.environment = environment_with({
      "LD_PRELOAD=" VORN_FAIL_ALLOC_SHIM,
      "VORN_FAIL_ALLOC=" + std::to_string(first),
      "VORN_FAIL_ALLOC_RUN=3",
      std::string("VORN_FAIL_ALLOC_FROM_START=") + (c.from_start ? "1" : "0"),
      "VORN_ALLOC_REPORT=" + report.string(),
      // The shim stands before a sanitizer's runtime, which would refuse to start.
      "ASAN_OPTIONS=verify_asan_link_order=0",
  });
  return run_script(c.input, c.kind, options);
}

class DroppedDocumentSweep : public testing::TestWithParam<t_sweep_case> {};

// Three allocations in a row fail, from each allocation of the run in turn: the failure's own
// path meets failures too. Whatever is dropped, or the shell ending, the body never runs (and
// run_script fails on a shell killed by a signal).
TEST_P(DroppedDocumentSweep, NoFailureRunsTheBody) {
  const t_sweep_case &c = GetParam();
  t_temp_dir reports;
  const t_script_result whole = run_failing(c, 0, reports.path() / "count");
  ASSERT_EQ(whole.status, 0) << whole.err;
  ASSERT_FALSE(body_line_ran(whole.out));
  ASSERT_NE(whole.out.find(kBodyLine), std::string::npos) << "cat did not print the body";
  const unsigned long count = allocations_of(reports.path() / "count");
  ASSERT_GT(count, 0u);
  for (unsigned long first = 1; first <= count; ++first) {
    const t_script_result run =
        run_failing(c, first, reports.path() / ("r" + std::to_string(first)));
    EXPECT_FALSE(body_line_ran(run.out)) << "failing from " << first << ": " << run.out;
    EXPECT_EQ(run.err.find("command not found"), std::string::npos)
        << "failing from " << first << ": " << run.err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, DroppedDocumentSweep,
    testing::Values(
        t_sweep_case{"CommandString",
                     {"-c", "cat <<E | cat\n" + kBodyLine + "\nE"},
                     t_input_kind::file,
                     "",
                     true},
        t_sweep_case{
            "Pipe", {}, t_input_kind::pipe, "cat <<E | cat\n" + kBodyLine + "\nE\n", false},
        t_sweep_case{
            "File", {}, t_input_kind::file, "cat <<E | cat\n" + kBodyLine + "\nE\n", false}),
    [](const testing::TestParamInfo<t_sweep_case> &info) { return info.param.name; });

}  // namespace
}  // namespace vorn_e2e
