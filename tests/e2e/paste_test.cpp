#include <gtest/gtest.h>
#include <sys/syscall.h>

#include <string>
#include <string_view>
#include <vector>

#include "line_check.h"
#include "shell_session.h"

namespace vorn_e2e {
namespace {

// What a terminal sends for a paste once the line editor has asked for bracketed pastes.
void paste(t_shell_session &shell, std::string_view text) {
  shell.type("\x1b[200~" + std::string(text) + "\x1b[201~");
}

struct t_paste_case {
  const char *name;
  std::string pasted;
  // What the terminal shows before each prompt that follows, with "\r\n" as it shows it.
  std::vector<std::string> shown;
  std::string err = "";
  int status = 0;
};

void PrintTo(const t_paste_case &c, std::ostream *os) {
  *os << c.name;
}

class PastedLines : public testing::TestWithParam<t_paste_case> {};

// Each pasted line runs as if typed, in order and through every stage, once the one before it
// has run; here-documents take their lines from the paste.
TEST_P(PastedLines, RunOneByOne) {
  const t_paste_case &c = GetParam();
  t_shell_session shell;
  paste(shell, c.pasted);
  for (const std::string &shown : c.shown)
    EXPECT_EQ(shell.wait_for_prompt(), shown + shell.prompt());
  EXPECT_EQ(shell.error_output(), c.err);
  EXPECT_EQ(shell.type_line("echo $?"), std::to_string(c.status) + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PastedLines,
    testing::Values(
        t_paste_case{"EndedByReturns",
                     "echo a\recho b\recho c\r",
                     {"echo a\r\na\r\n", "echo b\r\nb\r\n", "echo c\r\nc\r\n"}},
        t_paste_case{"EndedByNewlines", "echo a\necho b\n", {"echo a\r\na\r\n", "echo b\r\nb\r\n"}},
        // A line is expanded when its turn comes, after the ones before it ran.
        t_paste_case{"StatusesInTurn",
                     "false\recho $?\rtrue\recho $?\r",
                     {"false\r\n", "echo $?\r\n1\r\n", "true\r\n", "echo $?\r\n0\r\n"}},
        t_paste_case{"AnEmptyLine",
                     "echo a\r\recho b\r",
                     {"echo a\r\na\r\n", "\r\n", "echo b\r\nb\r\n"},
                     "",
                     2},
        // Text pasted from elsewhere may end its lines with "\r\n": one line end each.
        t_paste_case{"EndedByPairs", "false\r\n", {"false\r\n"}, "", 1},
        t_paste_case{"PairsAndAnEmptyLine",
                     "echo a\r\n\r\necho b\r\n",
                     {"echo a\r\na\r\n", "\r\n", "echo b\r\nb\r\n"},
                     "",
                     2},
        // Only "\r" then "\n" is a pair.
        t_paste_case{"ANewlineThenAReturn",
                     "echo a\n\rfalse\r",
                     {"echo a\r\na\r\n", "\r\n", "false\r\n"},
                     "",
                     1},
        t_paste_case{
            "ADocumentOfPairs",
            "cat << EOF | wc -l\r\none\r\n\r\nEOF\r\necho after\r\n",
            {"cat << EOF | wc -l\r\n> one\r\n> \r\n> EOF\r\n2\r\n", "echo after\r\nafter\r\n"}},
        t_paste_case{
            "ADocument",
            "cat << EOF | wc -l\rone\rtwo\rEOF\recho after\r",
            {"cat << EOF | wc -l\r\n> one\r\n> two\r\n> EOF\r\n2\r\n", "echo after\r\nafter\r\n"}},
        t_paste_case{"TwoDocumentsOfALine",
                     "cat << A | cat << B\r1\rA\r2\rB\recho after\n",
                     {"cat << A | cat << B\r\n> 1\r\n> A\r\n> 2\r\n> B\r\n2\r\n",
                      "echo after\r\nafter\r\n"}},
        // The documents of a dropped line are thrown away from the paste too.
        t_paste_case{"ADroppedLinesDocument",
                     "nosuch | cat << EOF\recho body\rEOF\recho after\r",
                     {"nosuch | cat << EOF\r\n> echo body\r\n> EOF\r\n", "echo after\r\nafter\r\n"},
                     "vorn: nosuch: command not found\n",
                     127}),
    [](const testing::TestParamInfo<t_paste_case> &info) { return info.param.name; });

// A paste that ends inside a line leaves that part in the line editor, to be finished.
TEST(PasteEnd, ThePartAfterTheLastLineEndStaysInTheEditor) {
  t_shell_session shell;
  paste(shell, "echo a\recho b");
  EXPECT_EQ(shell.wait_for_prompt(), "echo a\r\na\r\n" + shell.prompt());
  shell.wait_for("echo b");
  EXPECT_EQ(shell.type_line("c"), "bc\n");
  // A paste of one line only, however long, stays whole in the line.
  const std::string word(20000, 'w');
  paste(shell, "echo " + word);
  shell.wait_for_line_editor();
  EXPECT_EQ(shell.type_line(" end"), word + " end\n");
  EXPECT_EQ(shell.error_output(), "");
}

// The terminal goes on where the paste stopped, also inside a document's line.
TEST(PasteEnd, ADocumentGoesOnWithWhatIsTyped) {
  t_shell_session shell;
  paste(shell, "cat << EOF\rone\r");
  shell.wait_for("cat << EOF\r\n> one\r\n> ");
  shell.type("two\n");
  shell.wait_for("two\r\n> ");
  shell.type("EOF\n");
  EXPECT_EQ(shell.wait_for_prompt(), "EOF\r\none\r\ntwo\r\n" + shell.prompt());
  paste(shell, "cat << EOF\rone\rEO");
  shell.wait_for("cat << EOF\r\n> one\r\n> EO");
  shell.type("F\n");
  EXPECT_EQ(shell.wait_for_prompt(), "F\r\none\r\n" + shell.prompt());
  EXPECT_EQ(shell.error_output(), "");
}

// A Tab in a paste is text, never a completion: with a file "apple" in the directory, "a" and a
// Tab would become "apple ".
TEST(PasteTab, IsText) {
  struct t_case {
    std::string pasted;
    std::string typed;  // after the paste
  };
  const t_case cases[] = {
      {"echo a\tz > out\r", ""},
      {"true\recho a\tz > out\r", ""},
      {"echo a\tz > out", "\r"},
  };
  for (const t_case &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.pasted));
    t_shell_session shell;
    EXPECT_EQ(shell.type_line("echo > apple"), "");
    paste(shell, c.pasted);
    shell.wait_for("z > out");
    shell.wait_for_line_editor();
    shell.type(c.typed);
    shell.wait_for("\n");
    shell.wait_for_prompt();
    EXPECT_EQ(file_text(shell.directory() / "out"), "a\tz\n");
    EXPECT_EQ(shell.error_output(), "");
  }
}

// The shell ignores Ctrl-Z at its prompt, and in a paste it is nothing either: the paste goes on.
// It comes past what the terminal holds, so that the shell reads it as a key of the paste.
TEST(PasteCtrlZ, IsNothing) {
  t_shell_session shell;
  const std::string word(20000, 'w');
  paste(shell, "echo " + word + "\x1a" + "z");
  shell.wait_for_line_editor();
  EXPECT_EQ(shell.type_line(" end"), word + "z end\n");
  EXPECT_EQ(shell.error_output(), "");
}

// Ctrl-C drops what was pasted and not run yet, as the terminal drops lines typed ahead.
TEST(PasteInterrupted, CtrlCDropsTheLinesNotRunYet) {
  t_shell_session shell;
  paste(shell, "sh -c 'echo started; exec sleep 100'\recho after > ran\r");
  shell.wait_for("started\r\n");
  shell.press_ctrl_c();
  EXPECT_EQ(shell.wait_for_prompt_beside_echo("^C"), "\r\n" + shell.prompt());
  EXPECT_EQ(shell.type_line("echo next"), "next\n");
  EXPECT_FALSE(file_text(shell.directory() / "ran"));
  // The next paste is run whole.
  paste(shell, "echo a\recho b\r");
  EXPECT_EQ(shell.wait_for_prompt(), "echo a\r\na\r\n" + shell.prompt());
  EXPECT_EQ(shell.wait_for_prompt(), "echo b\r\nb\r\n" + shell.prompt());
}

// A large paste outruns the terminal's buffer, which Ctrl-C empties: its end may never come.
// Ctrl-C or Ctrl-\ gives it up all the same, with none of its lines run, and a lone end that
// comes later is nothing.
TEST(PasteInterrupted, TheKeyGivesUpAPasteWhoseEndNeverComes) {
  struct t_case {
    const char *key;
    const char *echo;
    // Whether the key shows a fresh prompt. Otherwise the prompt stays, and nothing shows when the
    // editor is back waiting for a key: keys typed before would meet the terminal's line mode
    // the editor's signal handling puts on for a moment.
    bool fresh_prompt;
  };
  const t_case cases[] = {{"\x03", "^C", true}, {"\x1c", "^\\", false}};
  for (const t_case &c : cases) {
    SCOPED_TRACE(c.echo);
    t_shell_session shell;
    std::string lines;
    for (int i = 0; i < 20000; ++i) lines += "echo pasted" + std::to_string(i) + " >> ran\r";
    shell.type("\x1b[200~" + lines);
    shell.type(c.key);
    if (c.fresh_prompt)
      shell.wait_for_prompt_beside_echo(c.echo);
    else {
      shell.wait_for(c.echo);
      shell.wait_for_system_call(SYS_ppoll);
    }
    shell.wait_for_line_editor();
    EXPECT_EQ(shell.type_line("echo probe"), "probe\n");
    shell.type("\x1b[201~");
    EXPECT_EQ(shell.type_line("echo after"), "after\n");
    paste(shell, "echo a\recho b\r");
    EXPECT_EQ(shell.wait_for_prompt(), "echo a\r\na\r\n" + shell.prompt());
    EXPECT_EQ(shell.wait_for_prompt(), "echo b\r\nb\r\n" + shell.prompt());
    EXPECT_FALSE(file_text(shell.directory() / "ran"));
    EXPECT_EQ(shell.error_output(), "");
  }
}

// A key typed after Ctrl-C or Ctrl-\ in a paste belongs to the next line, whether the paste's end
// came before the key or not. The terminal signals as it takes the key in and throws away what
// was not read, but keys typed after it come in at once, and the shell may read them before it
// sees the signal. All of it comes in one go here, as from a terminal that had to wait for the
// shell to read a large paste.
TEST(PasteInterrupted, KeysTypedAfterTheKeyAreKept) {
  struct t_case {
    const char *key;
    const char *echo;
    bool paste_ends;
  };
  const t_case cases[] = {
      {"\x1c", "^\\", true}, {"\x03", "^C", true}, {"\x1c", "^\\", false}, {"\x03", "^C", false}};
  std::string lines;
  for (int i = 0; i < 20000; ++i) lines += "echo pasted" + std::to_string(i) + " >> ran\r";
  for (const t_case &c : cases) {
    t_shell_session shell;
    for (int round = 0; round < 5; ++round) {
      SCOPED_TRACE(std::string(c.echo) + (c.paste_ends ? " after the end" : " in the paste") +
                   ", round " + std::to_string(round));
      shell.type("\x1b[200~" + lines + (c.paste_ends ? "\x1b[201~" : "") + c.key + "echo typed\r");
      // The line as shown with its first key or without it.
      shell.wait_for("cho typed\r\n");
      EXPECT_EQ(shell.wait_for_prompt(), "typed\r\n" + shell.prompt());
      EXPECT_EQ(shell.error_output(), "");
      // Only the end of a paste read whole can come before the key: some of its lines may
      // run then, before the key drops the others.
      if (!c.paste_ends) {
        EXPECT_FALSE(file_text(shell.directory() / "ran"));
      }
    }
  }
}

}  // namespace
}  // namespace vorn_e2e
