// The terminal the shell is at: its size as it is now, and the kinds of terminal where a
// person's line is read plain.
#include <gtest/gtest.h>
#include <sys/syscall.h>

#include <string>

#include "shell_session.h"

namespace vorn_e2e {
namespace {

// A window resized while a program runs: the shell is not reading then, yet the next line is
// drawn at the new width, exactly as by a shell that started at it: a line longer than the width
// is drawn otherwise than one that fits.
TEST(TerminalSize, AChangeWhileAProgramRunsIsSeenAtTheNextPrompt) {
  const t_temp_dir place;
  const auto shown = [&place](unsigned short columns_at_start) {
    t_shell_session shell({.directory = place.path(), .columns = columns_at_start});
    shell.type("cat\r");
    shell.wait_for("cat\r\n");
    shell.wait_for_system_call({SYS_wait4, SYS_rt_sigsuspend});
    shell.resize(50, 40);
    shell.press_ctrl_d();
    shell.wait_for_prompt();
    const std::string word(50, 'x');
    shell.type("echo " + word + "\r");
    std::string seen = shell.wait_for(word + "\r\n" + shell.prompt());
    EXPECT_EQ(shell.error_output(), "");
    return seen;
  };
  EXPECT_EQ(shown(80), shown(40));
}

// An editor's shell buffer edits the line itself and sends it whole, Tabs included: the shell
// reads it plainly, as text, and says nothing about it.
TEST(EditorShellBuffer, ATabInASentLineIsText) {
  t_shell_options options;
  options.environment = environment_with({"TERM=dumb", "INSIDE_EMACS=29.1,comint"});
  // The first prompt comes without the line editor, which the session would wait for.
  options.prompts = false;
  t_shell_session shell(options);
  const std::string prompt = shell.directory().string() + "$ ";
  EXPECT_EQ(shell.wait_for(prompt), prompt);
  EXPECT_EQ(shell.output(), prompt);
  // With a file "apple" there, a Tab after "a" taken for completion would make "apple ".
  shell.type("echo > apple\n");
  EXPECT_EQ(shell.wait_for(prompt), "echo > apple\r\n" + prompt);
  shell.type("echo a\tz\n");
  EXPECT_EQ(shell.wait_for(prompt), "echo a\tz\r\na\tz\r\n" + prompt);
  EXPECT_EQ(shell.error_output(), "");
}

}  // namespace
}  // namespace vorn_e2e
