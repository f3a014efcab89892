#include <gtest/gtest.h>

#include <string>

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

  EXPECT_TRUE(same_bytes(from_file.err, c.err));
  EXPECT_EQ(from_file.status, c.status);
  EXPECT_TRUE(from_file.out.ends_with("$ exit\n")) << from_file.out.substr(0, 200);
  EXPECT_TRUE(same_bytes(from_pipe.out, from_file.out));
  EXPECT_TRUE(same_bytes(from_pipe.err, from_file.err));
  EXPECT_EQ(from_pipe.status, from_file.status);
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

// The shell reads no further than the line it runs, so a program it starts gets what follows.
TEST(ScriptInputShared, AProgramReadsTheLinesAfterItsOwn) {
  t_temp_dir place;
  const std::string prompt = place.path().string() + "$ ";
  const std::string read_one = "sh -c 'read x; echo got $x'";
  for (t_input_kind kind : {t_input_kind::file, t_input_kind::pipe}) {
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
  for (t_input_kind kind : {t_input_kind::file, t_input_kind::pipe}) {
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
  for (t_input_kind kind : {t_input_kind::file, t_input_kind::pipe}) {
    t_script_result result = run_script("echo 'a\n", kind, {.directory = place.path()});
    std::string prompt = place.path().string() + "$ ";
    EXPECT_EQ(result.out, prompt + "echo 'a\n" + prompt + "exit\n");
  }
}

}  // namespace
}  // namespace vorn_e2e
