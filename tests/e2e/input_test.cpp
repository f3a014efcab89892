#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "line_check.h"
#include "shell_session.h"

namespace vorn_e2e {
namespace {

const std::string kQuote = "vorn: Quote is not closed\n";
const std::string kPipe = "vorn: Pipe must be followed and preced by a command or redirection\n";

struct t_script_case {
  const char *name;
  std::string script;
  std::string err;
  int status;
};

void PrintTo(const t_script_case &c, std::ostream *out) {
  *out << c.name;
}

class ScriptInput : public testing::TestWithParam<t_script_case> {};

// Equal bytes, or where they part and what each holds from there (outputs can be megabytes).
testing::AssertionResult same_bytes(const std::string &a, const std::string &b) {
  if (a == b) return testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  return testing::AssertionFailure()
         << "sizes " << a.size() << " and " << b.size() << ", first difference at " << at << ": \""
         << a.substr(at, 40) << "\" against \"" << b.substr(at, 40) << "\"";
}

// Off a terminal the shell reads a file and a pipe in blocks, each its own way; the lines must
// not tell the two apart.
TEST_P(ScriptInput, PipeAndFileGiveTheSameResult) {
  const t_script_case &c = GetParam();
  t_temp_dir place;
  t_script_result from_file = run_script(c.script, t_input_kind::file, {.directory = place.path()});
  t_script_result from_pipe = run_script(c.script, t_input_kind::pipe, {.directory = place.path()});
  t_script_result from_socket =
      run_script(c.script, t_input_kind::socket, {.directory = place.path()});

  EXPECT_TRUE(same_bytes(from_file.err, c.err));
  EXPECT_EQ(from_file.status, c.status);
  EXPECT_TRUE(from_file.out.ends_with("$ exit\n")) << from_file.out.substr(0, 200);
  EXPECT_TRUE(same_bytes(from_pipe.out, from_file.out));
  EXPECT_TRUE(same_bytes(from_pipe.err, from_file.err));
  EXPECT_EQ(from_pipe.status, from_file.status);
  EXPECT_TRUE(same_bytes(from_socket.out, from_file.out));
  EXPECT_TRUE(same_bytes(from_socket.err, from_file.err));
  EXPECT_EQ(from_socket.status, from_file.status);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptInput,
    testing::Values(
        t_script_case{"Empty", "", "", 0},
        t_script_case{"RefusedLines", "echo 'a\n   \n\nls | | wc\necho >>> x\n",
                      kQuote + kPipe + "vorn: too many >>> in a row\n", 2},
        // No line editor reads a script: the bytes of Up, Ctrl-B and Ctrl-A are text.
        t_script_case{"EditingKeysAreText",
                      "echo 'a\n\x1b[A\nab\x02"
                      "c\x01'\n",
                      kQuote + "vorn: \x1b[A: command not found\n" + kQuote, 2},
        t_script_case{"CarriageReturnEndsALine", "echo 'a\recho 'b\n", kQuote + kQuote, 2},
        t_script_case{"LastLineWithoutNewline", "\necho 'end", kQuote, 2},
        t_script_case{"MegabyteLine", "echo " + std::string(1 << 20, 'y') + " '\n", kQuote, 2},
        t_script_case{"ManyShortLines",
                      [] {
                        std::string lines;
                        for (int i = 0; i < 3000; ++i) lines += "echo 'a\n";
                        return lines;
                      }(),
                      [] {
                        std::string errors;
                        for (int i = 0; i < 3000; ++i) errors += kQuote;
                        return errors;
                      }(),
                      2}),
    [](const testing::TestParamInfo<t_script_case> &info) { return info.param.name; });

constexpr t_input_kind kKinds[] = {t_input_kind::file, t_input_kind::pipe, t_input_kind::socket};

const char *kind_name(t_input_kind kind) {
  const char *const names[] = {"file", "pipe", "socket"};
  return names[static_cast<int>(kind)];
}

// The shell reads no further than the line it runs, so a program it starts gets what follows.
TEST(ScriptInputShared, AProgramReadsTheLinesAfterItsOwn) {
  t_temp_dir place;
  const std::string prompt = place.path().string() + "$ ";
  const std::string read_one = "sh -c 'read x; echo got $x'";
  for (t_input_kind kind : kKinds) {
    SCOPED_TRACE(kind_name(kind));
    t_script_result result = run_script(read_one + "\nhello\necho after\ncat\nrest 1\nrest 2\n",
                                        kind, {.directory = place.path()});
    EXPECT_EQ(result.out, prompt + read_one + "\ngot hello\n" + prompt + "echo after\nafter\n" +
                              prompt + "cat\nrest 1\nrest 2\n" + prompt + "exit\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
  }
}

// The line reader of here-documents reads ahead; what it took past a document's end is still
// the next line, and a document of that line still gets the lines after it.
TEST(ScriptInputShared, LinesAfterAHereDocumentAreRunWhole) {
  t_temp_dir place;
  const std::string prompt = place.path().string() + "$ ";
  const std::string script =
      "cat << EOF\nbody\nEOF\necho after\ncat << A << B\none\nA\ntwo\nB\necho end\n";
  for (t_input_kind kind : kKinds) {
    SCOPED_TRACE(kind_name(kind));
    t_script_result result = run_script(script, kind, {.directory = place.path()});
    EXPECT_EQ(result.out, prompt + "cat << EOF\n> > body\n" + prompt + "echo after\nafter\n" +
                              prompt + "cat << A << B\n> > > > two\n" + prompt + "echo end\nend\n" +
                              prompt + "exit\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
  }
}

TEST(ScriptInputPrompt, EchoesPromptAndLineOnStandardOutput) {
  t_temp_dir place;
  for (t_input_kind kind : kKinds) {
    t_script_result result = run_script("echo 'a\n", kind, {.directory = place.path()});
    std::string prompt = place.path().string() + "$ ";
    EXPECT_EQ(result.out, prompt + "echo 'a\n" + prompt + "exit\n");
  }
}

// A script line as the shell shows it: the prompt, the line and "\n", then what it printed.
struct t_echo_case {
  const char *name;
  std::string script;
  std::vector<std::pair<std::string, std::string>> lines;  // each line shown, and its output
  std::string err = "";
  int status = 0;
};

void PrintTo(const t_echo_case &c, std::ostream *out) {
  *out << c.name;
}

class ScriptEcho : public testing::TestWithParam<t_echo_case> {};

// What the line editor showed for a line that fits the screen, for every source of input.
TEST_P(ScriptEcho, ShowsThePromptAndEachLine) {
  const t_echo_case &c = GetParam();
  t_temp_dir place;
  const std::string prompt = place.path().string() + "$ ";
  std::string expected;
  for (const auto &[line, output] : c.lines) expected += prompt + line + "\n" + output;
  expected += prompt + "exit\n";
  for (t_input_kind kind : kKinds) {
    SCOPED_TRACE(kind_name(kind));
    const t_script_result result = run_script(c.script, kind, {.directory = place.path()});
    EXPECT_TRUE(same_bytes(result.out, expected));
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.status, c.status);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptEcho,
    testing::Values(
        t_echo_case{"Words", "echo hello   world\n", {{"echo hello   world", "hello world\n"}}},
        t_echo_case{
            "Quotes", "echo 'a  |b' \"c  $?\"\n", {{"echo 'a  |b' \"c  $?\"", "a  |b c  0\n"}}},
        t_echo_case{
            "Operators", "echo a|cat>out\ncat<out\n", {{"echo a|cat>out", ""}, {"cat<out", "a\n"}}},
        t_echo_case{"Utf8",
                    "echo h\u00e9llo w\u00f6rld \u2713\n",
                    {{"echo h\u00e9llo w\u00f6rld \u2713", "h\u00e9llo w\u00f6rld \u2713\n"}}},
        t_echo_case{"LongerThanEightyColumns",
                    "echo " + std::string(150, 'x') + "\n",
                    {{"echo " + std::string(150, 'x'), std::string(150, 'x') + "\n"}}},
        t_echo_case{"EmptyLines", "\n\necho x\n", {{"", ""}, {"", ""}, {"echo x", "x\n"}}, "", 2},
        t_echo_case{"LastLineWithoutNewline",
                    "echo a\necho end",
                    {{"echo a", "a\n"}, {"echo end", "end\n"}}},
        // The pair is one line end; a carriage return alone ends a line too.
        t_echo_case{"CarriageReturnLineFeed",
                    "echo a\r\necho b\recho c\r\n",
                    {{"echo a", "a\n"}, {"echo b", "b\n"}, {"echo c", "c\n"}}},
        // Once a completion key, a tab is text that reaches the program.
        t_echo_case{"TabIsText", "printf 'a\tb\\n'\n", {{"printf 'a\tb\\n'", "a\tb\n"}}},
        t_echo_case{"ZeroBytesAreLeftOut", std::string("echo a\0b\n", 9), {{"echo ab", "ab\n"}}}),
    [](const testing::TestParamInfo<t_echo_case> &info) { return info.param.name; });

// A program started after a here-document reads the line after the document's delimiter.
TEST(ScriptInputShared, AProgramAfterAHereDocumentReadsTheNextLine) {
  t_temp_dir place;
  const std::string prompt = place.path().string() + "$ ";
  const std::string read_one = "sh -c 'read x; echo got $x'";
  const std::string script =
      "cat << EOF\nbody\nEOF\n" + read_one + "\nfor the program\necho after\n";
  for (t_input_kind kind : kKinds) {
    SCOPED_TRACE(kind_name(kind));
    const t_script_result result = run_script(script, kind, {.directory = place.path()});
    EXPECT_EQ(result.out, prompt + "cat << EOF\n> > body\n" + prompt + read_one +
                              "\ngot for the program\n" + prompt + "echo after\nafter\n" + prompt +
                              "exit\n");
    EXPECT_EQ(result.err, "");
  }
}

// head reads a block and puts back what it did not use, which only a seekable input allows.
TEST(ScriptInputShared, HeadFromAFileLeavesTheRestToTheShell) {
  t_temp_dir place;
  const std::string prompt = place.path().string() + "$ ";
  const t_script_result result =
      run_script("cat << EOF\nbody\nEOF\nhead -n 1\nfor head\necho after\n", t_input_kind::file,
                 {.directory = place.path()});
  EXPECT_EQ(result.out, prompt + "cat << EOF\n> > body\n" + prompt + "head -n 1\nfor head\n" +
                            prompt + "echo after\nafter\n" + prompt + "exit\n");
}

// A shell that ends with exit leaves the rest of its input to whatever reads it next: here the
// shell that started it.
TEST(ScriptInputShared, ExitLeavesTheRestOfTheInput) {
  t_temp_dir place;
  const std::string prompt = place.path().string() + "$ ";
  const std::string inner = VORN_BINARY;
  for (t_input_kind kind : kKinds) {
    SCOPED_TRACE(kind_name(kind));
    const t_script_result result =
        run_script(inner + "\nexit 3\necho rest $?\n", kind, {.directory = place.path()});
    EXPECT_EQ(result.out, prompt + inner + "\n" + prompt + "exit 3\nexit\n" + prompt +
                              "echo rest $?\nrest 3\n" + prompt + "exit\n");
    EXPECT_EQ(result.err, "");
  }
}

// A body larger than a pipe and than a block of the reader, fed in pieces, is stored whole, and
// a last line cut off by the end of input keeps its characters.
TEST(ScriptInputDocument, ALargeBodyIsStoredWhole) {
  std::string body;
  for (int i = 0; i < 3000; ++i) body += std::to_string(i) + std::string(100, 'b') + "\n";
  for (t_input_kind kind : kKinds) {
    SCOPED_TRACE(kind_name(kind));
    t_temp_dir place;
    const t_script_result result =
        run_script("cat << EOF > out\n" + body + "tail", kind, {.directory = place.path()});
    EXPECT_EQ(result.err, "");
    const std::optional<std::string> written = file_text(place.path() / "out");
    ASSERT_TRUE(written);
    EXPECT_TRUE(same_bytes(*written, body + "tail\n"));
  }
}

// 0 bytes are left out of document lines as of command lines, so a delimiter holding one still
// ends the document.
TEST(ScriptInputDocument, ZeroBytesAreLeftOutOfItsLines) {
  using namespace std::string_literals;
  for (t_input_kind kind : kKinds) {
    SCOPED_TRACE(kind_name(kind));
    t_temp_dir place;
    const t_script_result result = run_script("cat << E > out\na\0b\nE\0\necho after > next\n"s,
                                              kind, {.directory = place.path()});
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(file_text(place.path() / "out"), "ab\n");
    EXPECT_EQ(file_text(place.path() / "next"), "after\n");
  }
}

// The documents of a line or a command that is dropped are still read: none of their lines is
// taken for a command.
TEST(ScriptInputDocument, NoLineOfADroppedCommandsDocumentRuns) {
  t_temp_dir place;
  const std::string prompt = place.path().string() + "$ ";
  struct t_case {
    std::string line;
    std::string err;
    int status;
  };
  const t_case cases[] = {
      {"nosuchcommand | cat << A << B", "vorn: nosuchcommand: command not found\n", 127},
      {"cat < missing << A << B", "vorn: missing: No such file or directory\n", 1},
  };
  for (const t_case &c : cases) {
    SCOPED_TRACE(c.line);
    const t_script_result result =
        run_script(c.line + "\necho one > ran\nA\necho two > ran\nB\necho after\n",
                   t_input_kind::pipe, {.directory = place.path()});
    EXPECT_EQ(result.out,
              prompt + c.line + "\n> > > > " + prompt + "echo after\nafter\n" + prompt + "exit\n");
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.status, c.status);
    EXPECT_FALSE(file_text(place.path() / "ran"));
  }
}

// Memory follows the longest line, not the length of the script: nothing of a line is kept
// once it has run.
TEST(ScriptInputMemory, DoesNotGrowWithTheNumberOfLines) {
  const auto peak_kilobytes = [](int lines) {
    std::string script;
    for (int i = 0; i < lines; ++i) script += "echo " + std::string(1000, 'x') + " > /dev/null\n";
    script += "sh -c 'grep VmHWM /proc/$PPID/status'\n";
    // A sanitized build would otherwise hold freed memory back for a while.
    const t_script_result result = run_script(
        script, t_input_kind::pipe, {environment_with({"ASAN_OPTIONS=quarantine_size_mb=0"}), {}});
    const std::size_t at = result.out.find("VmHWM:");
    EXPECT_NE(at, std::string::npos);
    return at == std::string::npos ? 0L : std::stol(result.out.substr(at + 6));
  };
  const long few = peak_kilobytes(10);
  const long many = peak_kilobytes(5000);
  EXPECT_GT(few, 0);
  EXPECT_LT(many, few + 4096) << "kB after 5000 lines of 1 kB against " << few << " after 10";
}

// Ctrl-C while the shell waits for the rest of a line on a pipe: the whole line is dropped, the
// part read before the signal and the part after it, and shown on its own line after the
// prompt; the next line runs. Ctrl-\ does the same.
TEST(ScriptInputSignals, CtrlCAndCtrlBackslashDropTheLineWhole) {
  t_temp_dir place;
  const std::string prompt = place.path().string() + "$ ";
  t_script_shell shell(t_input_kind::pipe, {.directory = place.path()});
  shell.feed("echo one");
  shell.wait_until_waiting();
  shell.send_signal(SIGINT);
  shell.feed(" two\necho th");
  shell.wait_for_output(prompt + "echo one two\n");
  shell.wait_until_waiting();
  shell.send_signal(SIGQUIT);
  shell.feed("ree\necho four\n");
  const t_script_result result = shell.finish();
  EXPECT_EQ(result.out, prompt + "echo one two\n" + prompt + "echo three\n" + prompt +
                            "echo four\nfour\n" + prompt + "exit\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
}

// A shell in place reading a pipe fed before, then Ctrl-C once it waits for a document's second
// line, then after.
t_script_result interrupted_in_document(const t_temp_dir &place, std::string_view before,
                                        std::string_view after) {
  t_script_shell shell(t_input_kind::pipe, {.directory = place.path()});
  shell.feed(before);
  shell.wait_for_output("> > ");
  shell.wait_until_waiting();
  shell.send_signal(SIGINT);
  shell.feed(after);
  return shell.finish();
}

// Ctrl-C while a document waits for its next line on a pipe drops the command, and the rest of
// the document up to its delimiter is thrown away: the line after it is a new line.
TEST(ScriptInputSignals, CtrlCDropsTheRestOfADocument) {
  t_temp_dir place;
  const std::string prompt = place.path().string() + "$ ";
  const t_script_result result =
      interrupted_in_document(place, "cat << EOF\nbody\n", "echo in-body\nEOF\necho after\n");
  EXPECT_EQ(result.out,
            prompt + "cat << EOF\n> > > " + prompt + "echo after\nafter\n" + prompt + "exit\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
}

// Off a terminal too, Ctrl-C in a document drops its whole line: the command before it does not
// run, and its later document is thrown away to its delimiter as well.
TEST(ScriptInputSignals, CtrlCInADocumentDropsTheWholeLine) {
  t_temp_dir place;
  const std::string prompt = place.path().string() + "$ ";
  const t_script_result result = interrupted_in_document(
      place, "echo ran | cat << A | cat << B > out\nbody\n", "A\necho in-body\nB\necho after\n");
  EXPECT_EQ(result.out, prompt + "echo ran | cat << A | cat << B > out\n> > > > " + prompt +
                            "echo after\nafter\n" + prompt + "exit\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_FALSE(file_text(place.path() / "out"));
}

}  // namespace
}  // namespace vorn_e2e