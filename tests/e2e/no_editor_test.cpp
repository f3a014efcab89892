// A terminal where the line editor's library cannot be used: the shell says why and reads the
// typed lines plainly, so that a user whose login shell it is still gets in.
#include <gtest/gtest.h>
#include <sys/syscall.h>

#include <filesystem>
#include <string>

#include "shell_session.h"

namespace vorn_e2e {
namespace {

t_shell_options without_editor() {
  t_shell_options options;
  const std::string directory = std::filesystem::path(VORN_NO_EDITOR).parent_path();
  options.environment = environment_with({"LD_LIBRARY_PATH=" + directory});
  // The first prompt comes without the editor, which the session would wait for.
  options.prompts = false;
  return options;
}

TEST(NoLineEditor, TheShellSaysWhyAndRunsWhatIsTypedAfterEachPrompt) {
  t_shell_session shell(without_editor());
  const std::string prompt = shell.directory().string() + "$ ";
  EXPECT_EQ(shell.wait_for(prompt), prompt);
  EXPECT_EQ(shell.error_output(),
            "vorn: cannot load the line editor: " VORN_NO_EDITOR ": undefined symbol: readline\n");
  shell.type("echo one\n");
  EXPECT_EQ(shell.wait_for(prompt), "echo one\r\none\r\n" + prompt);
  shell.type("false\n");
  EXPECT_EQ(shell.wait_for(prompt), "false\r\n" + prompt);

  // Ctrl-C throws away the half-typed line: a fresh prompt on a line of its own, the status kept.
  shell.type("echo half");
  shell.wait_for("echo half");
  shell.wait_for_system_call({SYS_read, SYS_ppoll});
  shell.press_ctrl_c();
  EXPECT_EQ(shell.wait_for_beside_echo("^C", "\r\n" + prompt), "\r\n" + prompt);
  shell.type("echo $?\n");
  EXPECT_EQ(shell.wait_for(prompt), "echo $?\r\n1\r\n" + prompt);

  shell.press_ctrl_d();
  EXPECT_EQ(shell.wait_exit(), 1);
  EXPECT_EQ(shell.wait_for("exit\r\n"), "exit\r\n");
  EXPECT_EQ(shell.error_output(),
            "vorn: cannot load the line editor: " VORN_NO_EDITOR ": undefined symbol: readline\n");
}

// Without the editor nobody draws the prompt again: after Ctrl-\ drops the typed text, and after
// Ctrl-C ends a here-document at its "> ", the shell shows it on a line of its own.
TEST(NoLineEditor, APromptAfterADroppedLineStartsALineOfItsOwn) {
  struct t_case {
    const char *typed;
    const char *key;
    const char *echo;
  };
  const t_case cases[] = {{"echo half", "\x1c", "^\\"}, {"cat << EOF\n", "\x03", "^C"}};
  for (const t_case &c : cases) {
    SCOPED_TRACE(c.echo);
    t_shell_session shell(without_editor());
    const std::string prompt = shell.directory().string() + "$ ";
    shell.wait_for(prompt);
    shell.type(c.typed);
    shell.wait_for(*c.key == '\x03' ? "\r\n> " : c.typed);
    shell.wait_for_system_call({SYS_read, SYS_ppoll});
    shell.type(c.key);
    EXPECT_EQ(shell.wait_for_beside_echo(c.echo, "\r\n" + prompt), "\r\n" + prompt);
    shell.type("echo next\n");
    EXPECT_EQ(shell.wait_for(prompt), "echo next\r\nnext\r\n" + prompt);
  }
}

}  // namespace
}  // namespace vorn_e2e
