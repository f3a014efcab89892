/*
 * Checks how the shell finds the program a line names: through PATH, by a path, or not at all. A
 * fixture builds a small tree of scripts, and each case pairs a PATH with a line to type and what
 * it must leave behind. The cases hold "{d}" because the directory differs from test to test; the
 * test body fills it in, starts a shell there and passes the line to expect_line. Two further
 * tests cover the line after a refused one and an environment that lists no PATH.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "line_check.h"
#include "shell_session.h"

namespace vorn_e2e {
namespace {

struct t_lookup_case {
  std::string path;  // PATH; {d} stands for the shell's directory, also in the line and err
  t_line_case line;
};

// Shows the case as written, with "{d}" not yet replaced.
void PrintTo(const t_lookup_case &c, std::ostream *os) {
  *os << "PATH: [" << c.path << "] line: [" << c.line.line << "]";
}

// The shell's directory holds scripts that say where they were found:
//   bin1/prog "one", bin1/.hidden "hidden"      bin1/shadow   not executable
//   bin2/prog "two", bin2/shadow "shadow", bin2/only2 "only2"
//   run "run"                                    local "local", not executable
class Lookup : public testing::TestWithParam<t_lookup_case> {
 protected:
  Lookup() {
    const auto runnable = std::filesystem::perms::owner_all;
    const auto not_runnable =
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
    script("bin1/prog", "one", runnable);
    script("bin1/.hidden", "hidden", runnable);
    script("bin1/shadow", "not me", not_runnable);
    script("bin2/prog", "two", runnable);
    script("bin2/shadow", "shadow", runnable);
    script("bin2/only2", "only2", runnable);
    script("run", "run", runnable);
    script("local", "local", not_runnable);
  }

  // Replaces every "{d}", so "{d}/bin2:{d}/bin1" gets the directory twice. The search starts over
  // from the front each time, so it ends only because the directory's own path holds no "{d}".
  std::string in_dir(std::string text) const {
    for (std::size_t at; (at = text.find("{d}")) != std::string::npos;)
      text.replace(at, 3, dir_.path().string());
    return text;
  }

  const std::filesystem::path &dir() const { return dir_.path(); }

 private:
  void script(const std::string &relative, const std::string &says, std::filesystem::perms perms) {
    std::filesystem::path file = dir_.path() / relative;
    std::filesystem::create_directories(file.parent_path());
    // The unnamed stream closes the file at the end of this statement. Linux refuses to execute a
    // file that is still open for writing.
    std::ofstream(file) << "#!/bin/sh\necho " << says << "\n";
    std::filesystem::permissions(file, perms);
  }

  t_temp_dir dir_;
};

TEST_P(Lookup, RunsTheProgramFoundOrSaysWhy) {
  // A copy, since the parameter is const. Only the line and err are expanded: a "{d}" in out or in
  // a file name would be compared as it stands.
  t_line_case c = GetParam().line;
  c.line = in_dir(c.line);
  c.err = in_dir(c.err);
  t_shell_options options;
  options.environment = environment_with({"PATH=" + in_dir(GetParam().path)});
  options.directory = dir();
  t_shell_session shell(options);
  expect_line(shell, c);
}

// bin1 comes first, so "prog" prints "one"; the system directories are there for cat and touch.
const std::string kBoth = "{d}/bin1:{d}/bin2:/usr/bin:/bin";

t_lookup_case not_found(std::string path, std::string name) {
  return {std::move(path), {name, "", "vorn: " + name + ": command not found\n", 127}};
}

// With no name generator the cases are numbered by position, so one added in the middle renames
// those after it.
INSTANTIATE_TEST_SUITE_P(
    Lines, Lookup,
    testing::Values(
        t_lookup_case{kBoth, {"prog", "one\n", "", 0}},
        t_lookup_case{"{d}/bin2:{d}/bin1", {"prog", "two\n", "", 0}},
        // a name there without execute permission is passed over
        t_lookup_case{kBoth, {"shadow", "shadow\n", "", 0}},
        t_lookup_case{"{d}/missing::{d}/bin2", {"only2", "only2\n", "", 0}},
        t_lookup_case{"{d}", {"bin1/prog", "one\n", "", 0}},
        t_lookup_case{kBoth, {"'pr'\"og\"", "one\n", "", 0}},
        t_lookup_case{kBoth, {"prog | cat", "one\n", "", 0}}, not_found(kBoth, "nothing"),
        not_found(kBoth, "local"),
        // an empty entry is not the working directory
        not_found(":{d}/bin1:", "run"), not_found("", "prog"),
        t_lookup_case{kBoth, {"'no such'", "", "vorn: no such: command not found\n", 127}},
        // names starting with "." or "/" are paths, never searched
        t_lookup_case{kBoth, {"./run", "run\n", "", 0}},
        t_lookup_case{"", {"{d}/bin1/prog", "one\n", "", 0}},
        t_lookup_case{kBoth, {"./local", "", "vorn: ./local: permission denied\n", 126}},
        t_lookup_case{kBoth,
                      {"./missing", "", "vorn: ./missing bash: No such file or directery\n", 127}},
        t_lookup_case{kBoth,
                      {".hidden", "", "vorn: .hidden bash: No such file or directery\n", 127}},
        // a failed lookup refuses the whole line before any of it runs
        t_lookup_case{kBoth,
                      {"touch made | nothing",
                       "",
                       "vorn: nothing: command not found\n",
                       127,
                       {{"made", std::nullopt}}}}));

// expect_line has already typed "echo $?" after the refusal, so the pipeline here is the second
// line to follow it.
TEST(LookupAfterARefusedLine, RunsTheNextLineWhole) {
  t_shell_session shell;
  expect_line(shell, {"nothing | echo no", "", "vorn: nothing: command not found\n", 127});
  EXPECT_EQ(shell.type_line("echo next | cat"), "next\n");
}

TEST(LookupWithoutPath, FindsOnlyPaths) {
  t_shell_options options;
  options.environment = {"TERM=dumb"};
  t_shell_session shell(options);
  expect_line(shell, {"ls", "", "vorn: ls: command not found\n", 127});
  EXPECT_EQ(shell.type_line("/bin/echo found"), "found\n");
}

}  // namespace
}  // namespace vorn_e2e
