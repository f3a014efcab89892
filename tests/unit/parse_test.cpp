#include "parse/parse.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "cmd/cmd.h"
#include "data/data.h"
#include "test_files.h"

namespace {

struct t_record {
  std::vector<std::string> args;  // "@" stands for the test directory
  bool own_cmd;
  std::optional<std::string> executable;  // "@" stands for the test directory
  bool in_redirected;
  bool out_redirected;
  bool dropped = false;
};

struct t_parse_case {
  std::string line;  // "@" stands for the test directory
  int result;
  int exit_code;
  std::vector<t_record> records;
};

std::string with_dir(std::string text, const std::string &dir) {
  for (std::size_t at = text.find('@'); at != std::string::npos;
       at = text.find('@', at + dir.size()))
    text.replace(at, 1, dir);
  return text;
}

void PrintTo(const t_parse_case &c, std::ostream *os) {
  *os << '"' << c.line << '"';
}

// PATH holds only the test directory's bin, where the one program "tool" lives; the file
// "in" holds a line.
class Parser : public testing::TestWithParam<t_parse_case> {
 protected:
  void SetUp() override {
    std::filesystem::create_directory("bin");
    std::ofstream("bin/tool") << "#!/bin/sh\n";
    chmod("bin/tool", 0755);
    std::ofstream("in") << "line\n";
    add_sort(data_.env, t_env{"PATH", (dir_.path() / "bin").string(), true});
  }

  t_temp_dir dir_;
  t_data data_;
};

TEST_P(Parser, BuildsOneRecordPerPiece) {
  const t_parse_case &c = GetParam();
  const std::string dir = dir_.path().string();
  int result;
  capture(2, [&] { result = kw_cmds_parser(data_, with_dir(c.line, dir)); });
  EXPECT_EQ(result, c.result);
  EXPECT_EQ(data_.exit_code, c.exit_code);
  ASSERT_EQ(data_.cmds.size(), c.records.size());
  for (std::size_t i = 0; i < c.records.size(); ++i) {
    const t_record &want = c.records[i];
    const t_cmd &got = data_.cmds[i];
    SCOPED_TRACE("record " + std::to_string(i));
    std::vector<std::string> args;
    for (const std::string &word : want.args) args.push_back(with_dir(word, dir));
    EXPECT_EQ(got.args, args);
    EXPECT_EQ(got.own_cmd, want.own_cmd);
    EXPECT_EQ(got.executable,
              want.executable ? std::optional(with_dir(*want.executable, dir)) : std::nullopt);
    EXPECT_EQ(got.pid, 0);
    EXPECT_EQ(got.fd_in.redirected.get() > 2, want.in_redirected);
    EXPECT_EQ(got.fd_out.redirected.get() > 2, want.out_redirected);
    // Pipes are made when the line runs.
    EXPECT_FALSE(got.fd_in.piped);
    EXPECT_FALSE(got.fd_out.piped);
    EXPECT_EQ(got.dropped, want.dropped);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Parser,
    testing::Values(
        t_parse_case{"echo hi", 0, 0, {{{"echo", "hi"}, true, "echo", false, false}}},
        // Words lose their quotes; the name is compared after that, case and all.
        t_parse_case{"\"echo\" 'a  b' c\"d\"'' ''",
                     0,
                     0,
                     {{{"echo", "a  b", "cd", ""}, true, "echo", false, false}}},
        t_parse_case{"tool -l", 0, 0, {{{"tool", "-l"}, false, "@/bin/tool", false, false}}},
        t_parse_case{"@/bin/tool", 0, 0, {{{"@/bin/tool"}, false, "@/bin/tool", false, false}}},
        t_parse_case{"Echo x", 1, 127, {}},
        // One record a piece, in order.
        t_parse_case{"pwd | env | cd ..",
                     0,
                     0,
                     {{{"pwd"}, true, "pwd", false, false},
                      {{"env"}, true, "env", false, false},
                      {{"cd", ".."}, true, "cd", false, false}}},
        t_parse_case{"exit 3|export A=1|unset A",
                     0,
                     0,
                     {{{"exit", "3"}, true, "exit", false, false},
                      {{"export", "A=1"}, true, "export", false, false},
                      {{"unset", "A"}, true, "unset", false, false}}},
        t_parse_case{
            "echo 'a|b' \"|\"", 0, 0, {{{"echo", "a|b", "|"}, true, "echo", false, false}}},
        t_parse_case{"", 0, 0, {}},
        t_parse_case{" ", 0, 0, {{{}, false, std::nullopt, false, false}}},
        // A redirection is held for its side.
        t_parse_case{"tool < @/in", 0, 0, {{{"tool"}, false, "@/bin/tool", true, false}}},
        t_parse_case{"echo a > '@/>' b", 0, 0, {{{"echo", "a", "b"}, true, "echo", false, true}}},
        // A command of redirections only has its descriptors closed at once.
        t_parse_case{"> @/out", 0, 0, {{{}, false, std::nullopt, false, false}}},
        // A failed redirection drops its command, which keeps its place with nothing to run.
        t_parse_case{"tool < @/missing | echo x",
                     0,
                     1,
                     {{{}, false, std::nullopt, false, false, true},
                      {{"echo", "x"}, true, "echo", false, false}}},
        t_parse_case{"echo x | tool < @/missing",
                     0,
                     1,
                     {{{"echo", "x"}, true, "echo", false, false},
                      {{}, false, std::nullopt, false, false, true}}},
        // A command that cannot be found refuses the line; the caller clears what was built.
        t_parse_case{
            "echo x | nosuch | echo y", 1, 127, {{{"echo", "x"}, true, "echo", false, false}}}));

}  // namespace
