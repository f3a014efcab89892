// A failed allocation at a terminal, where the line editor reads the lines: the preloaded shim
// fails the allocation that follows the shell's Nth look at its directory (getcwd), which the
// first prompt makes as the first and every later prompt or pwd after it.
#include <gtest/gtest.h>

#include <string>

#include "line_check.h"
#include "shell_session.h"

namespace vorn_e2e {
namespace {

const std::string kMallocFailed = "vorn: malloc failed\n";

// A shell at a terminal whose allocation after its getcwd call number call fails.
t_shell_options failing_after_getcwd(int call) {
  t_shell_options options;
  options.environment = environment_with({"LD_PRELOAD=" VORN_FAIL_ALLOC_SHIM,
                                          "VORN_FAIL_ALLOC_AFTER_GETCWD=" + std::to_string(call),
                                          // The shim stands before a sanitizer's runtime.
                                          "ASAN_OPTIONS=verify_asan_link_order=0"});
  return options;
}

// Without the memory for the directory (the second look: the prompt after the first line), the
// next line is read after a bare "$ ", which needs none; the line typed there runs, and the
// prompt after it is whole again.
TEST(TerminalAllocation, APromptWithoutMemoryIsABarePromptAndTheShellGoesOn) {
  t_shell_session shell(failing_after_getcwd(2));
  shell.type("echo one\n");
  EXPECT_EQ(shell.wait_for("\n"), "echo one\r\n");
  EXPECT_EQ(shell.wait_for("$ "), "one\r\n$ ");
  shell.wait_for_line_editor();
  EXPECT_EQ(shell.error_output(), kMallocFailed);
  EXPECT_EQ(shell.type_line("echo two"), "two\n");
  EXPECT_EQ(shell.type_line("echo $?"), "0\n");
  shell.press_ctrl_d();
  EXPECT_EQ(shell.wait_exit(), 0);
  EXPECT_EQ(shell.error_output(), kMallocFailed);
}

// A typed line that meets a failed allocation is dropped with the message, once: pwd (the third
// look, after two prompts) prints nothing, the status of the line before stays, and the shell
// goes on.
TEST(TerminalAllocation, ATypedLineThatMeetsAFailedAllocationIsDroppedAndTheShellGoesOn) {
  t_shell_session shell(failing_after_getcwd(3));
  expect_line(shell, {"pwd", "", kMallocFailed, 1, {}, {"false"}});
  EXPECT_EQ(shell.type_line("pwd"), shell.directory().string() + "\n");
  shell.press_ctrl_d();
  EXPECT_EQ(shell.wait_exit(), 1);
  EXPECT_EQ(shell.error_output(), kMallocFailed);
}

}  // namespace
}  // namespace vorn_e2e
