#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "line_check.h"
#include "shell_session.h"

namespace vorn_e2e {
namespace {

// Types line and Enter, and waits for their echo.
void type_echoed(t_shell_session &shell, const std::string &line) {
  shell.type(line + "\n");
  shell.wait_for("\n");
}

// Types a line that starts here-documents, or one line of a document, and waits for the next
// "> ".
void type_document_line(t_shell_session &shell, const std::string &line) {
  type_echoed(shell, line);
  shell.wait_for("> ");
}

// Types the last line and gives what the command printed before the next prompt.
std::string end_document(t_shell_session &shell, const std::string &line) {
  type_echoed(shell, line);
  std::string out = shell.wait_for_prompt();
  out.resize(out.size() - shell.prompt().size());
  return out;
}

struct t_document_case {
  std::string line;
  std::vector<std::string> typed;  // the last one ends the reading
  std::string out;                 // with "\r\n" as the terminal shows it
  std::string err = "";
  int status = 0;
};

void PrintTo(const t_document_case &c, std::ostream *os) {
  *os << testing::PrintToString(c.line);
}

class HeredocDocument : public testing::TestWithParam<t_document_case> {};

TEST_P(HeredocDocument, GivesTheCommandTheExpandedLines) {
  const t_document_case &c = GetParam();
  t_shell_session shell({environment_with({"HOME=/home/ann", "D=EOF"}), {}});
  type_document_line(shell, c.line);
  for (std::size_t i = 0; i + 1 < c.typed.size(); ++i) type_document_line(shell, c.typed[i]);
  EXPECT_EQ(end_document(shell, c.typed.back()), c.out);
  EXPECT_EQ(shell.error_output(), c.err);
  EXPECT_EQ(shell.type_line("echo $?"), std::to_string(c.status) + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Documents, HeredocDocument,
    testing::Values(
        t_document_case{"cat << EOF", {"one", "$HOME", "EOF"}, "one\r\n/home/ann\r\n"},
        t_document_case{"cat <<EOF", {"EOF"}, ""},
        // The body is expanded also when the delimiter was quoted.
        t_document_case{"cat << 'EOF'", {"\"$HOME\" '$HOME'", "EOF"}, "\"/home/ann\" '$HOME'\r\n"},
        // The delimiter is compared before expansion.
        t_document_case{"cat << EOF", {"$D", "EOF"}, "EOF\r\n"},
        t_document_case{"cat << ''", {"a", ""}, "a\r\n"},
        t_document_case{"cat << \"E F\"", {"E", "E F"}, "E\r\n"},
        // Two documents are read in order; the command reads the second.
        t_document_case{"cat << A << B", {"1", "A", "2", "B"}, "2\r\n"},
        t_document_case{"cat << A | cat << B", {"1", "A", "2", "B"}, "2\r\n"},
        t_document_case{"cat << EOF | wc -l", {"a", "b", "c", "EOF"}, "3\r\n"},
        // Every document of the line is read before a failed lookup refuses it.
        t_document_case{
            "cat << EOF | nosuch", {"x", "EOF"}, "", "vorn: nosuch: command not found\n", 127}));

class Heredoc : public testing::Test {
 protected:
  // Sets the status to 1, so that a line which leaves it alone shows.
  Heredoc() { shell_.type_line("false"); }

  t_shell_session shell_;
};

struct t_interrupt_case {
  std::string line;
  std::vector<std::string> typed;  // body lines typed before Ctrl-C
  // Files relative to the shell's directory and their contents; none: the file must not exist.
  std::map<std::string, std::optional<std::string>> files;
  std::string err = "";
  int status = 7;  // unchanged, unless a failure of the line recorded one first
};

void PrintTo(const t_interrupt_case &c, std::ostream *os) {
  *os << testing::PrintToString(c.line) << " after " << c.typed.size() << " lines";
}

class HeredocInterrupted : public testing::TestWithParam<t_interrupt_case> {};

// Ctrl-C at any "> " of a line's documents drops the whole line: none of its commands runs, no
// redirection after the document is performed, no later document is read, and the prompt comes
// back at once.
TEST_P(HeredocInterrupted, CtrlCDropsTheWholeLine) {
  const t_interrupt_case &c = GetParam();
  t_shell_session shell;
  shell.type_line("sh -c 'exit 7'");
  type_document_line(shell, c.line);
  for (const std::string &typed : c.typed) type_document_line(shell, typed);
  shell.press_ctrl_c();
  EXPECT_EQ(shell.wait_for_prompt_beside_echo("^C"), "\r\n" + shell.prompt());
  // One prompt, and what is typed at it is a command, not a line of a later document.
  shell.type("echo next\n");
  EXPECT_EQ(shell.wait_for_prompt(), "echo next\r\nnext\r\n" + shell.prompt());
  for (const auto &[name, content] : c.files)
    EXPECT_EQ(file_text(shell.directory() / name), content) << name;
  EXPECT_EQ(shell.error_output(), c.err);
  EXPECT_EQ(shell.type_line("echo $?"), std::to_string(c.status) + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Documents, HeredocInterrupted,
    testing::Values(
        t_interrupt_case{"cat << EOF | wc -l > out", {}, {{"out", std::nullopt}}},
        t_interrupt_case{"cat << EOF | wc -l > out", {"one", "two"}, {{"out", std::nullopt}}},
        // A command before the document has its redirections performed, but it does not run.
        t_interrupt_case{"echo ran > first | cat << EOF", {"one"}, {{"first", ""}}},
        t_interrupt_case{"cat << A | cat << B > out", {"one"}, {{"out", std::nullopt}}},
        t_interrupt_case{"cat << A << B > out", {}, {{"out", std::nullopt}}},
        // The document of a command dropped for a missing file is read only to be thrown away.
        t_interrupt_case{"cat < missing << A | cat << B > out",
                         {"one"},
                         {{"out", std::nullopt}},
                         "vorn: missing: No such file or directory\n",
                         1}));

TEST_F(Heredoc, CtrlCAtALaterPromptDropsTheCommand) {
  type_document_line(shell_, "cat << EOF");
  type_document_line(shell_, "one");
  type_document_line(shell_, "two");
  shell_.press_ctrl_c();
  EXPECT_EQ(shell_.wait_for_prompt_beside_echo("^C"), "\r\n" + shell_.prompt());
  EXPECT_EQ(shell_.type_line("echo $?"), "1\n");
  // The next document starts afresh.
  type_document_line(shell_, "cat << EOF");
  EXPECT_EQ(end_document(shell_, "EOF"), "");
}

// Ctrl-\ is no interruption: the half-typed line is gone and the document goes on.
TEST_F(Heredoc, CtrlBackslashLetsTheReadingGoOn) {
  type_document_line(shell_, "cat << EOF");
  type_document_line(shell_, "one");
  shell_.type("lost");
  shell_.wait_for("lost");
  shell_.press_ctrl_backslash();
  shell_.type("two\n");
  shell_.wait_for("two\r\n");
  shell_.wait_for("> ");
  EXPECT_EQ(end_document(shell_, "EOF"), "one\r\ntwo\r\n");
  EXPECT_EQ(shell_.type_line("echo $?"), "0\n");
}

TEST_F(Heredoc, CtrlDEndsTheDocumentWithWhatWasRead) {
  type_document_line(shell_, "cat << EOF");
  type_document_line(shell_, "one");
  shell_.press_ctrl_d();
  EXPECT_EQ(shell_.wait_for_prompt(), "one\r\n" + shell_.prompt());
  EXPECT_EQ(shell_.type_line("echo $?"), "0\n");
}

TEST_F(Heredoc, DelimiterEndedByCtrlDEndsTheDocument) {
  type_document_line(shell_, "cat << EOF");
  type_document_line(shell_, "one");
  // The first Ctrl-D hands over the typed text, the second ends the input.
  shell_.type("EOF");
  shell_.press_ctrl_d();
  shell_.wait_for("EOF");
  shell_.press_ctrl_d();
  EXPECT_EQ(shell_.wait_for_prompt(), "one\r\n" + shell_.prompt());
}

// Lines pasted while the line editor holds the terminal arrive with "\r" for Enter: the document
// ends at its delimiter and the command pasted after it runs.
TEST(HeredocPaste, APastedDocumentEndsAtItsDelimiter) {
  t_shell_session shell({environment_with({"HOME=/home/ann"}), {}});
  shell.type("cat << EOF > out\ra $HOME\rEOF\recho after\r");
  shell.wait_for(shell.prompt() + "echo after");
  EXPECT_EQ(shell.wait_for_prompt(), "\r\nafter\r\n" + shell.prompt());
  EXPECT_EQ(file_text(shell.directory() / "out"), "a /home/ann\n");
  EXPECT_EQ(shell.error_output(), "");
  EXPECT_EQ(shell.type_line("echo $?"), "0\n");
}

TEST(HeredocSize, ABodyLargerThanAPipeDoesNotBlock) {
  const std::string value(100000, 'v');
  t_shell_session shell({environment_with({"V=" + value}), {}});
  type_document_line(shell, "cat << EOF | wc -c");
  constexpr int kLines = 12;
  for (int i = 0; i < kLines; ++i) type_document_line(shell, "$V");
  EXPECT_EQ(end_document(shell, "EOF"), std::to_string(kLines * (value.size() + 1)) + "\r\n");
}

}  // namespace
}  // namespace vorn_e2e
