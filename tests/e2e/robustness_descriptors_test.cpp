#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "line_check.h"
#include "shell_session.h"

namespace vorn_e2e {
namespace {

// What the shell holds, as seen by a program it starts: its open descriptors and its children
// (the looking program itself among them).
struct t_shell_holdings {
  std::optional<std::string> descriptors;
  std::optional<std::string> children;
  std::optional<std::string> looker;
};

t_shell_holdings look_at_shell(t_shell_session &shell) {
  EXPECT_EQ(shell.type_line("sh -c 'ls /proc/$PPID/fd > fds; "
                            "cat /proc/$PPID/task/$PPID/children > kids; echo $$ > me'"),
            "");
  const std::filesystem::path &dir = shell.directory();
  return {file_text(dir / "fds"), file_text(dir / "kids"), file_text(dir / "me")};
}

void type_document(t_shell_session &shell, const std::string &line,
                   const std::vector<std::string> &body) {
  shell.type(line + "\n");
  shell.wait_for("\n");
  for (const std::string &text : body) {
    shell.wait_for("> ");
    shell.type(text + "\n");
    shell.wait_for("\n");
  }
  shell.wait_for_prompt();
}

// One round of lines that open, pass on and drop descriptors in every way the shell has:
// files, appends, here-documents, pipes, built-ins writing into the next command, and each kind
// of failure after some of them were opened.
void run_round(t_shell_session &shell) {
  EXPECT_EQ(shell.type_line("echo a > f2 > f1"), "");
  EXPECT_EQ(shell.type_line("cat < f1 >> f3 | cat < f2 | wc -l"), "0\n");
  EXPECT_EQ(shell.type_line("echo a > f4 | cat < missing | cat"), "");
  EXPECT_EQ(shell.type_line("cat < f1 > dir"), "");
  EXPECT_EQ(shell.type_line("cat < dir"), "");
  EXPECT_EQ(shell.type_line("echo x > f5 | nosuch"), "");
  EXPECT_EQ(shell.type_line("> f6 < f1"), "");
  EXPECT_EQ(shell.type_line("pwd | export | env | cat > f7"), "");
  type_document(shell, "cat << A << B | cat > f8 | cat << C", {"1", "A", "2", "B", "C"});
  type_document(shell, "cat << A | nosuch", {"A"});
  shell.type("echo x > f9 | cat << A\n");
  shell.wait_for("\n");
  shell.wait_for("> ");
  shell.press_ctrl_c();
  shell.wait_for_prompt();
  EXPECT_EQ(shell.type_line("sleep 0.1 | sleep 0.2 | true"), "");
}

constexpr int kRounds = 20;
const std::string kRoundErrors =
    "vorn: missing: No such file or directory\n"
    "vorn: dir: Permission denied\n"
    "vorn: dir: Permission denied\n"
    "vorn: nosuch: command not found\n"
    "vorn: nosuch: command not found\n";

TEST(DescriptorSession, ALongSessionLeavesTheShellHoldingWhatItStartedWith) {
  t_shell_session shell;
  EXPECT_EQ(shell.type_line("mkdir dir"), "");
  const t_shell_holdings before = look_at_shell(shell);
  ASSERT_TRUE(before.descriptors && before.children && before.looker);
  EXPECT_EQ(*before.children, before.looker->substr(0, before.looker->size() - 1) + " ");
  for (int round = 0; round < kRounds; ++round) run_round(shell);
  const t_shell_holdings after = look_at_shell(shell);
  EXPECT_EQ(after.descriptors, before.descriptors);
  ASSERT_TRUE(after.children && after.looker);
  // No child of an earlier line is left unwaited.
  EXPECT_EQ(*after.children, after.looker->substr(0, after.looker->size() - 1) + " ");
  std::string appended;
  std::string errors;
  for (int round = 0; round < kRounds; ++round) {
    appended += "a\n";
    errors += kRoundErrors;
  }
  EXPECT_EQ(file_text(shell.directory() / "f3"), appended);
  EXPECT_EQ(shell.error_output(), errors);
}

// A shell started without a standard descriptor: a file that a redirection opens must not take
// that descriptor's place and receive the shell's own prompts, output and messages.
struct t_closed_case {
  const char *name;
  std::string closing;  // how the inner shell is started
  std::string line;     // typed to the inner shell before it ends with exit 3
};

void PrintTo(const t_closed_case &c, std::ostream *out) {
  *out << c.name;
}

class ClosedStandardDescriptor : public testing::TestWithParam<t_closed_case> {};

TEST_P(ClosedStandardDescriptor, IsNotTakenByARedirection) {
  t_shell_session shell({environment_with({std::string("VORN=") + VORN_BINARY}), {}});
  const t_closed_case &c = GetParam();
  // The inner shell runs in its own directory, so that its prompt, if it shows one, is not the
  // outer one. It may echo nothing, so everything is typed at once.
  std::filesystem::create_directory(shell.directory() / "inner");
  shell.type("sh -c 'cd inner; exec \"$VORN\" " + c.closing + "'\necho x > f\n" + c.line +
             "\nexit 3\n");
  shell.wait_for_prompt();
  EXPECT_EQ(file_text(shell.directory() / "inner" / "f"), "x\n");
  EXPECT_EQ(shell.type_line("echo $?"), "3\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClosedStandardDescriptor,
    testing::Values(t_closed_case{"Output", ">&-", "echo y"},
                    t_closed_case{"Error", "2>&-", "nosuch"},
                    t_closed_case{"OutputAndError", ">&- 2>&-", "echo y | nosuch"}),
    [](const testing::TestParamInfo<t_closed_case> &info) { return info.param.name; });

}  // namespace
}  // namespace vorn_e2e
