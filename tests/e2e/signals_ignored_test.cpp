#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "helpers/signal_masks.h"
#include "shell_session.h"

namespace vorn_e2e {
namespace {

// SIGINT and SIGQUIT ignored in the test while the shell is started, as a script's parent does
// for a program it starts in the background.
class t_keys_ignored {
 public:
  t_keys_ignored() {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGINT, &ignore, &int_);
    sigaction(SIGQUIT, &ignore, &quit_);
  }
  t_keys_ignored(const t_keys_ignored &) = delete;
  t_keys_ignored &operator=(const t_keys_ignored &) = delete;
  ~t_keys_ignored() {
    sigaction(SIGINT, &int_, nullptr);
    sigaction(SIGQUIT, &quit_, nullptr);
  }

 private:
  struct sigaction int_ = {};
  struct sigaction quit_ = {};
};

// What the shell's program prints: its own mask lines, then its parent's (the shell's).
const std::string kShowMasks =
    "sh -c 'grep ^Sig /proc/self/status; echo parent; grep ^Sig /proc/$PPID/status' | cat\n";

struct t_masks {
  std::string program;
  std::string shell;
};

t_masks split(const std::string &out) {
  const std::string::size_type at = out.find("parent\n");
  if (at == std::string::npos) throw std::runtime_error("no masks in " + out);
  return {out.substr(0, at), out.substr(at)};
}

void expect_kept(const t_masks &masks) {
  const std::uint64_t keys = signal_bit(SIGINT) | signal_bit(SIGQUIT);
  EXPECT_EQ(mask_of(masks.program, "SigIgn") & keys, keys) << masks.program;
  // Nothing else the shell ignores for itself reaches its program.
  EXPECT_EQ(mask_of(masks.program, "SigIgn") & ~keys, inherited_ignored() & ~keys) << masks.program;
  EXPECT_EQ(mask_of(masks.shell, "SigIgn") & keys, keys) << masks.shell;
  EXPECT_EQ(mask_of(masks.shell, "SigCgt") & keys, 0U) << masks.shell;
}

struct t_mode_case {
  const char *name;
  std::vector<std::string> arguments;
  std::string input;
};

void PrintTo(const t_mode_case &c, std::ostream *os) {
  *os << c.name;
}

class IgnoredAtStart : public testing::TestWithParam<t_mode_case> {};

// In every mode the shell sets no handler for them, and its programs start with them ignored.
TEST_P(IgnoredAtStart, StayIgnoredForTheShellAndItsPrograms) {
  t_script_result result;
  {
    const t_keys_ignored ignored;
    t_shell_options options;
    options.arguments = GetParam().arguments;
    t_script_shell shell(t_input_kind::pipe, options);
    shell.feed(GetParam().input);
    result = shell.finish();
  }
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
  const std::string::size_type first = result.out.find("SigPnd");
  ASSERT_NE(first, std::string::npos) << result.out;
  expect_kept(split(result.out.substr(first)));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, IgnoredAtStart,
    testing::Values(t_mode_case{"StandardInput", {}, kShowMasks},
                    t_mode_case{
                        "CommandString", {"-c", kShowMasks.substr(0, kShowMasks.size() - 1)}, ""}),
    [](const testing::TestParamInfo<t_mode_case> &info) { return info.param.name; });

// SIGPIPE and SIGXFSZ, which the shell ignores for itself, reach its programs ignored only when
// its parent had them ignored.
TEST_P(IgnoredAtStart, PipeAndFileSizeStayIgnoredForPrograms) {
  const std::uint64_t both = signal_bit(SIGPIPE) | signal_bit(SIGXFSZ);
  for (const bool ignored : {false, true}) {
    SCOPED_TRACE(ignored ? "ignored at start" : "default at start");
    t_shell_options options;
    options.arguments = GetParam().arguments;
    if (ignored) options.ignored_signals = {SIGPIPE, SIGXFSZ};
    t_script_shell shell(t_input_kind::pipe, options);
    shell.feed(GetParam().input);
    const t_script_result result = shell.finish();
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string::size_type first = result.out.find("SigPnd");
    ASSERT_NE(first, std::string::npos) << result.out;
    const t_masks masks = split(result.out.substr(first));
    EXPECT_EQ(mask_of(masks.program, "SigIgn") & both, ignored ? both : 0) << masks.program;
  }
}

// A signal sent to the shell while its program runs does nothing to either.
TEST(IgnoredAtStart, SigintSentWhileAProgramRunsEndsNothing) {
  const t_keys_ignored ignored;
  t_script_shell shell(t_input_kind::pipe);
  shell.feed("sh -c 'echo started; read line; echo got $line'\n");
  shell.wait_for_output("started\n");
  shell.send_signal(SIGINT);
  shell.send_signal(SIGQUIT);
  // The program's line, then the shell's. A shell that took the signals has ended its program
  // by the time it reads again: the program's line is then the shell's.
  shell.feed("read\necho status $?\n");
  const t_script_result result = shell.finish();
  EXPECT_NE(result.out.find("got read\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("status 0\n"), std::string::npos) << result.out;
  EXPECT_EQ(result.status, 0);
}

// At a terminal too: Ctrl-C at the prompt and during a program is no key of the shell's.
TEST(IgnoredAtStartAtATerminal, TheKeysDoNothing) {
  const t_keys_ignored ignored;
  t_shell_session shell;
  const std::string out = shell.type_line(kShowMasks.substr(0, kShowMasks.size() - 1));
  const std::string::size_type first = out.find("SigPnd");
  ASSERT_NE(first, std::string::npos) << out;
  expect_kept(split(out.substr(first)));
  shell.type("echo kept");
  shell.wait_until_keys_read();
  shell.press_ctrl_c();
  shell.press_ctrl_backslash();
  EXPECT_EQ(shell.type_line(""), "kept\n");
}

// SIGUSR1 held back in the test while the shell is started: the shell inherits the mask.
class t_held_at_start {
 public:
  t_held_at_start() {
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGUSR1);
    sigprocmask(SIG_BLOCK, &held, &saved_);
  }
  t_held_at_start(const t_held_at_start &) = delete;
  t_held_at_start &operator=(const t_held_at_start &) = delete;
  ~t_held_at_start() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }

 private:
  sigset_t saved_;
};

std::uint64_t blocked_of(const std::string &out) {
  return mask_of(out, "SigBlk");
}

const char kShowBlocked[] = "grep ^SigBlk /proc/self/status";

// A program starts with the signals held back that the shell's parent held back, and no other,
// also after the editor has seen to a key (it holds one back for itself meanwhile), in a child of
// its own and as the last program of a command string.
TEST(HeldAtStart, AreWhatProgramsStartWith) {
  const std::uint64_t usr1 = signal_bit(SIGUSR1);
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "SIGUSR1 held at start" : "nothing held at start");
    std::optional<t_held_at_start> holding;
    if (held) holding.emplace();
    t_shell_session shell;
    t_shell_options options;
    options.arguments = {"-c", kShowBlocked};
    t_script_shell alone(t_input_kind::pipe, options);
    options.arguments = {"-c", std::string(kShowBlocked) + " | cat"};
    t_script_shell piped(t_input_kind::pipe, options);
    holding.reset();
    const std::uint64_t expected = held ? usr1 : 0;
    EXPECT_EQ(blocked_of(shell.type_line(kShowBlocked)), expected);
    // Ctrl-C draws a fresh prompt; after Ctrl-\ the editor is only back waiting for a key.
    shell.press_ctrl_c();
    shell.wait_for_prompt_beside_echo("^C");
    EXPECT_EQ(blocked_of(shell.type_line(kShowBlocked)), expected) << "after Ctrl-C";
    shell.press_ctrl_backslash();
    shell.wait_for("^\\");
    shell.wait_for_system_call(SYS_ppoll);
    EXPECT_EQ(blocked_of(shell.type_line(kShowBlocked)), expected) << "after Ctrl-\\";
    for (t_script_shell *command : {&alone, &piped}) {
      const t_script_result result = command->finish();
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(blocked_of(result.out), expected) << result.out;
    }
  }
}

}  // namespace
}  // namespace vorn_e2e
