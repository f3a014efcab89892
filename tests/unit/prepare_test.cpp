#include "prepare/prepare.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "../support/files.h"
#include "cmd/cmd.h"
#include "data/data.h"
#include "input/source.h"
#include "parse/parse.h"
#include "redirection/heredoc.h"
#include "test_files.h"
#include "typed_input.h"

namespace {

using vorn_test::read_all;

std::string with_dir(std::string text, const std::string &dir) {
  for (std::size_t at = text.find('@'); at != std::string::npos;
       at = text.find('@', at + dir.size()))
    text.replace(at, 1, dir);
  return text;
}

// PATH holds only the test directory's bin, where the one program "tool" lives; the file
// "in" holds a line. A status no line sets shows one left alone.
class Preparing {
 protected:
  Preparing() {
    std::filesystem::create_directory("bin");
    std::ofstream("bin/tool") << "#!/bin/sh\n";
    chmod("bin/tool", 0755);
    std::ofstream("in") << "line\n";
    add_sort(data_.env, t_env{"PATH", (dir_.path() / "bin").string(), true});
    data_.exit_code = kEarlierStatus;
  }

  // Parses and prepares the line: the result and what it wrote on standard error.
  std::string prepare(const std::string &line, t_prepared &result) {
    return capture(2, [&] {
      data_.line.cmds = kw_cmds_parser(with_dir(line, dir()));
      result = kw_cmds_preparer(data_);
    });
  }
  std::string dir() const { return dir_.path().string(); }

  static constexpr int kEarlierStatus = 7;
  t_entered_temp_dir dir_;
  t_data data_;
};

constexpr t_prepared kReady = t_prepared::ready;
constexpr t_prepared kRefused = t_prepared::line_refused;

struct t_record {
  std::vector<std::string> args;  // "@" stands for the test directory
  bool own_cmd;
  std::optional<std::string> executable;  // "@" stands for the test directory
  bool in_redirected;
  bool out_redirected;
  bool dropped = false;
};

struct t_prepare_case {
  std::string line;  // "@" stands for the test directory
  t_prepared result;
  int exit_code;
  std::vector<t_record> records;
};

void PrintTo(const t_prepare_case &c, std::ostream *os) {
  *os << '"' << c.line << '"';
}

class PreparedRecords : public Preparing, public testing::TestWithParam<t_prepare_case> {};

TEST_P(PreparedRecords, AreFoundAndRedirectedOneAfterTheOther) {
  const t_prepare_case &c = GetParam();
  t_prepared result;
  prepare(c.line, result);
  EXPECT_EQ(result, c.result);
  EXPECT_EQ(data_.exit_code, c.exit_code);
  ASSERT_EQ(data_.line.cmds.size(), c.records.size());
  for (std::size_t i = 0; i < c.records.size(); ++i) {
    const t_record &want = c.records[i];
    const t_cmd &got = data_.line.cmds[i];
    SCOPED_TRACE("record " + std::to_string(i));
    std::vector<std::string> args;
    for (const std::string &word : want.args) args.push_back(with_dir(word, dir()));
    EXPECT_EQ(got.args, args);
    EXPECT_EQ(got.own_cmd, want.own_cmd);
    EXPECT_EQ(got.executable,
              want.executable ? std::optional(with_dir(*want.executable, dir())) : std::nullopt);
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
    Lines, PreparedRecords,
    testing::Values(
        t_prepare_case{"echo hi", kReady, 7, {{{"echo", "hi"}, true, "echo", false, false}}},
        // The name is compared without its quotes, case and all.
        t_prepare_case{
            "\"echo\" 'a  b'", kReady, 7, {{{"echo", "a  b"}, true, "echo", false, false}}},
        t_prepare_case{"tool -l", kReady, 7, {{{"tool", "-l"}, false, "@/bin/tool", false, false}}},
        t_prepare_case{
            "@/bin/tool", kReady, 7, {{{"@/bin/tool"}, false, "@/bin/tool", false, false}}},
        t_prepare_case{
            "Echo x", kRefused, 127, {{{"Echo", "x"}, false, std::nullopt, false, false}}},
        t_prepare_case{"pwd | env | cd ..",
                       kReady,
                       7,
                       {{{"pwd"}, true, "pwd", false, false},
                        {{"env"}, true, "env", false, false},
                        {{"cd", ".."}, true, "cd", false, false}}},
        t_prepare_case{"", kReady, 7, {}},
        t_prepare_case{" ", kReady, 7, {{{}, false, std::nullopt, false, false}}},
        // A redirection is held for its side.
        t_prepare_case{"tool < @/in", kReady, 7, {{{"tool"}, false, "@/bin/tool", true, false}}},
        t_prepare_case{
            "echo a > '@/>' b", kReady, 7, {{{"echo", "a", "b"}, true, "echo", false, true}}},
        // A command of redirections only has its descriptors closed at once.
        t_prepare_case{"> @/out", kReady, 7, {{{}, false, std::nullopt, false, false}}},
        // A failed redirection drops its command, which keeps its place with nothing to run.
        t_prepare_case{"tool < @/missing > @/out | echo x",
                       kReady,
                       1,
                       {{{"tool"}, false, std::nullopt, false, false, true},
                        {{"echo", "x"}, true, "echo", false, false}}},
        t_prepare_case{"echo x > @/out | tool < @/missing",
                       kReady,
                       1,
                       {{{"echo", "x"}, true, "echo", false, true},
                        {{"tool"}, false, std::nullopt, false, false, true}}},
        // A command that cannot be found refuses the line: it closes what it opened, and the
        // commands after it are left as the parser gave them.
        t_prepare_case{"echo x > @/a | nosuch < @/in | tool > @/b",
                       kRefused,
                       127,
                       {{{"echo", "x"}, true, "echo", false, true},
                        {{"nosuch"}, false, std::nullopt, false, false},
                        {{"tool"}, false, std::nullopt, false, false}}}));

// The order of the effects of a line: each command's redirections left to right, then its
// lookup, then the next command. A document shows the status when it was read; a file that a
// redirection reads must have been made before it.
struct t_order_case {
  std::string line;  // "@" stands for the test directory
  std::string typed;
  t_prepared result;
  int exit_code;
  std::string messages;                           // "@" stands for the test directory
  std::vector<std::optional<std::string>> input;  // what each command reads, when redirected
  std::vector<std::string> made;
  std::vector<std::string> absent;
  std::string left;  // what the documents left unread of standard input
};

void PrintTo(const t_order_case &c, std::ostream *os) {
  *os << '"' << c.line << '"';
}

class PrepareOrder : public Preparing, public testing::TestWithParam<t_order_case> {};

TEST_P(PrepareOrder, FollowsTheLineFromLeftToRight) {
  const t_order_case &c = GetParam();
  const t_typed_input in(c.typed);
  kw_heredoc_new_line();
  t_prepared result;
  EXPECT_EQ(prepare(c.line, result), with_dir(c.messages, dir()));
  EXPECT_EQ(result, c.result);
  EXPECT_EQ(data_.exit_code, c.exit_code);
  ASSERT_EQ(data_.line.cmds.size(), c.input.size());
  for (std::size_t i = 0; i < c.input.size(); ++i) {
    SCOPED_TRACE("command " + std::to_string(i));
    const t_unique_fd &redirected = data_.line.cmds[i].fd_in.redirected;
    EXPECT_EQ(static_cast<bool>(redirected), c.input[i].has_value());
    if (redirected && c.input[i]) {
      EXPECT_EQ(read_all(redirected.get()), *c.input[i]);
    }
  }
  for (const std::string &name : c.made) EXPECT_TRUE(std::filesystem::exists(name)) << name;
  for (const std::string &name : c.absent) EXPECT_FALSE(std::filesystem::exists(name)) << name;
  kw_input().give_back();
  EXPECT_EQ(read_all(0), c.left);
}

const std::string kMissing = "vorn: @/missing: No such file or directory\n";

INSTANTIATE_TEST_SUITE_P(
    Lines, PrepareOrder,
    testing::Values(
        // A file made by an earlier command, or an earlier redirection, is there to be read.
        t_order_case{"echo > @/a | tool < @/a > @/b | tool < @/b",
                     "",
                     kReady,
                     7,
                     "",
                     {std::nullopt, "", ""},
                     {"a", "b"},
                     {},
                     ""},
        t_order_case{"tool > @/a < @/a", "", kReady, 7, "", {""}, {"a"}, {}, ""},
        t_order_case{"tool < @/a > @/a",
                     "",
                     kReady,
                     1,
                     "vorn: @/a: No such file or directory\n",
                     {std::nullopt},
                     {},
                     {"a"},
                     ""},
        // Documents are read in turn, each seeing the status the line had set by then; those of a
        // dropped command are read and thrown away.
        t_order_case{"tool << A | tool < @/missing << B | tool << C > @/c",
                     "$?\nA\n$?\nB\n$?\nC\nnext\n",
                     kReady,
                     1,
                     kMissing,
                     {"7\n", std::nullopt, "1\n"},
                     {"c"},
                     {},
                     "next\n"},
        // The messages come in the line's order: a redirection's before the lookup of its
        // command, a command's before the next one's.
        t_order_case{"tool < @/missing | nosuch << A > @/a | tool > @/b << B",
                     "$?\nA\n$?\nB\nnext\n",
                     kRefused,
                     127,
                     kMissing + "vorn: nosuch: command not found\n",
                     {std::nullopt, std::nullopt, std::nullopt},
                     {"a"},
                     {"b"},
                     "$?\nB\nnext\n"},
        // A lookup that refuses the line comes before the redirections of the next command.
        t_order_case{"nosuch > @/a | tool < @/missing > @/b",
                     "",
                     kRefused,
                     127,
                     "vorn: nosuch: command not found\n",
                     {std::nullopt, std::nullopt},
                     {"a"},
                     {"b"},
                     ""}));

}  // namespace
