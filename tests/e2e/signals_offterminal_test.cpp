// Ctrl-C or Ctrl-\ sent to a shell reading a pipe or a socket, while a line or one of its
// documents has arrived in part: nothing of that line runs, neither the part read before the
// signal nor the rest after it; its documents are thrown away to their delimiters, and the
// next whole line runs.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "line_check.h"
#include "shell_session.h"

namespace vorn_e2e {
namespace {

struct t_split_line_case {
  const char *name;
  std::string before;  // sent before the signal
  std::string shown;   // what the shell has shown once it took that, "" when nothing
  std::string after;   // sent after the signal: the rest of the line and its documents
  std::string out;     // "{p}" stands for the prompt
};

struct t_offterminal_case {
  t_split_line_case line;
  t_input_kind kind;
  int signal;
};

std::string with_prompt(std::string text, const std::string &prompt) {
  for (std::size_t at = text.find("{p}"); at != std::string::npos; at = text.find("{p}", at))
    text.replace(at, 3, prompt);
  return text;
}

const t_split_line_case kSplitLines[] = {
    {"CommandLine", "echo not-a-command: ", "", "touch ran\n",
     "{p}echo not-a-command: touch ran\n"},
    {"CommandLineWithADocument", "cat <<E ", "", "> out\ntouch ran\nE\n", "{p}cat <<E > out\n> > "},
    {"DocumentBetweenLines", "cat <<E\nfirst\n", "> > ", "touch ran\nE\n", "{p}cat <<E\n> > > "},
    {"DocumentLineInTwoParts", "cat <<E\nfir", "> ", "st\ntouch ran\nE\n", "{p}cat <<E\n> > > "},
    {"LaterDocument", "cat <<A | cat <<B > out\nfirst\n", "> > ", "A\ntouch ran\nB\n",
     "{p}cat <<A | cat <<B > out\n> > > > "},
};

class OffTerminalSignal : public testing::TestWithParam<t_offterminal_case> {};

TEST_P(OffTerminalSignal, DropsTheLineItCameIn) {
  const t_offterminal_case &c = GetParam();
  t_temp_dir place;
  const std::string prompt = place.path().string() + "$ ";
  t_script_shell shell(c.kind, {.directory = place.path()});
  shell.feed(c.line.before);
  if (!c.line.shown.empty()) shell.wait_for_output(c.line.shown);
  shell.wait_until_waiting();
  shell.send_signal(c.signal);
  shell.feed(c.line.after + "echo next\n");
  const t_script_result result = shell.finish();
  EXPECT_EQ(result.out, with_prompt(c.line.out + "{p}echo next\nnext\n{p}exit\n", prompt));
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_FALSE(file_text(place.path() / "ran"));
  EXPECT_FALSE(file_text(place.path() / "out"));
}

std::vector<t_offterminal_case> offterminal_cases() {
  std::vector<t_offterminal_case> cases;
  for (const t_split_line_case &line : kSplitLines)
    for (const t_input_kind kind : {t_input_kind::pipe, t_input_kind::socket})
      for (const int signal : {SIGINT, SIGQUIT}) cases.push_back({line, kind, signal});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Lines, OffTerminalSignal, testing::ValuesIn(offterminal_cases()),
                         [](const testing::TestParamInfo<t_offterminal_case> &info) {
                           const t_offterminal_case &c = info.param;
                           return std::string(c.line.name) +
                                  (c.kind == t_input_kind::pipe ? "OnAPipe" : "OnASocket") +
                                  (c.signal == SIGINT ? "CtrlC" : "CtrlBackslash");
                         });

// A signal before any byte of a line has come drops nothing: the next line runs, after a fresh
// prompt for Ctrl-C.
TEST(OffTerminalSignal, BetweenLinesDropsNothing) {
  t_temp_dir place;
  const std::string prompt = place.path().string() + "$ ";
  t_script_shell shell(t_input_kind::pipe, {.directory = place.path()});
  shell.wait_until_waiting();
  shell.send_signal(SIGINT);
  shell.wait_for_output(prompt + "\n");
  shell.feed("touch ran\n");
  const t_script_result result = shell.finish();
  EXPECT_EQ(result.out, prompt + "\n" + prompt + "touch ran\n" + prompt + "exit\n");
  EXPECT_TRUE(file_text(place.path() / "ran"));
}

}  // namespace
}  // namespace vorn_e2e
