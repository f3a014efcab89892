/*
 * Types lines into a shell at a terminal and checks exactly what each one shows, what it adds to
 * standard error and which files it leaves, for echo, pwd, cd, exit, env, export, unset and $
 * references. Most tests start a session and hand a list of cases to expect_answers, which runs
 * them in one shell, so a case may rely on the variables, directory or status left by the ones
 * before it. Lines that end the shell go through type and wait_exit instead, because no prompt
 * follows them. Tests that depend on inherited variables fix the environment in t_shell_options
 * before the session starts.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "line_check.h"
#include "shell_session.h"

namespace vorn_e2e {
namespace {

// One typed line: what the terminal shows before the next prompt, and the bytes it adds to
// standard error.
struct t_typed {
  std::string line;
  // Compared with what type_line returns, where lines end in a plain "\n"; the raw terminal output
  // used by the exit tests has "\r\n".
  std::string shown;
  // A case that leaves this out still asserts something: the line must add nothing to standard
  // error.
  std::string err = "";
};

// Lines typed one after another into one shell, each with its exact answer.
void expect_answers(t_shell_session &shell, const std::vector<t_typed> &cases) {
  for (const t_typed &c : cases) {
    SCOPED_TRACE(c.line);
    // error_output grows over the whole session, so its size is taken before the line is typed and
    // only the bytes past that mark are compared.
    std::size_t errors_before = shell.error_output().size();
    EXPECT_EQ(shell.type_line(c.line), c.shown);
    EXPECT_EQ(shell.error_output().substr(errors_before), c.err);
  }
}

// ---- echo

TEST(Echo, PrintsItsWordsAndOptions) {
  t_shell_session shell;
  // Only leading words can be options: "a -n" prints both. Words such as -nnn, -n-n and even a
  // bare n count as options, while "-" and "-na" are printed. Spaces at the start of a quoted word
  // are lost, so '   ' x gives an empty word, the separating space and x, and '  -n' still acts as
  // -n. In the last case the shell sees ';&*\' because a backslash does not escape the closing
  // quote.
  expect_answers(shell, {{"echo", "\n"},
                         {"echo -n", ""},
                         {"echo a   b", "a b\n"},
                         {"echo -n a b", "a b"},
                         {"echo a -n", "a -n\n"},
                         {"echo -nnn -n-n x", "x"},
                         {"echo n x", "x"},
                         {"echo - x", "- x\n"},
                         {"echo -na", "-na\n"},
                         {"echo \"a   b\"", "a   b\n"},
                         {"echo '   ' x", " x\n"},
                         {"echo '  lead' \"  both\"", "lead both\n"},
                         {"echo '  -n' x", "x"},
                         {"echo '' x", " x\n"},
                         {"echo ';&*\\'", ";&*\\\n"}});
}

TEST(Echo, WritesIntoFilesAndPipes) {
  t_shell_session shell;
  expect_answers(shell, {{"echo hello world > out", ""},
                         {"echo -n more >> out", ""},
                         {"echo piped | cat", "piped\n"},
                         {"echo -n first | cat > second", ""}});
  // The first echo leaves "hello world" with its newline; the second appends with -n, so the file
  // ends right after "more".
  EXPECT_EQ(file_text(shell.directory() / "out"), "hello world\nmore");
  EXPECT_EQ(file_text(shell.directory() / "second"), "first");
}

// ---- pwd and cd

class Directories : public testing::Test {
 protected:
  // The session member is built before this body runs, so its directory already exists. The
  // regular file is there for cd to refuse.
  Directories() {
    std::filesystem::create_directories(shell_.directory() / "sub" / "deeper");
    std::ofstream(shell_.directory() / "file") << "x";
  }

  // Stays the starting directory after follow_directory too, so the tests can build every expected
  // path from it.
  std::string top() const { return shell_.directory().string(); }

  t_shell_session shell_;
};

TEST_F(Directories, PwdPrintsTheWorkingDirectory) {
  expect_answers(shell_, {{"pwd", top() + "\n"},
                          {"pwd ignores its words", top() + "\n"},
                          {"pwd > where", ""},
                          {"pwd | cat", top() + "\n"}});
  EXPECT_EQ(file_text(shell_.directory() / "where"), top() + "\n");
}

TEST_F(Directories, CdMovesTheShell) {
  // The session is told the new directory before the cd is typed, since the prompt that ends that
  // line is already made in the new place. The path goes sub, sub/deeper, up two levels to the
  // start, the root, sub by its absolute path, and back up to the start.
  shell_.follow_directory(top() + "/sub");
  expect_answers(shell_, {{"cd sub", ""}, {"pwd", top() + "/sub\n"}});
  shell_.follow_directory(top() + "/sub/deeper");
  expect_answers(shell_, {{"cd ./deeper", ""}});
  shell_.follow_directory(top());
  expect_answers(shell_, {{"cd ../..", ""}});
  shell_.follow_directory("/");
  expect_answers(shell_, {{"cd /", ""}, {"pwd", "/\n"}});
  shell_.follow_directory(top() + "/sub");
  expect_answers(shell_, {{"cd " + top() + "/sub", ""}});
  shell_.follow_directory(top());
  expect_answers(shell_, {{"cd ..", ""}, {"cd .", ""}});
}

TEST_F(Directories, CdRefusalsGoToStandardErrorAndKeepTheStatus) {
  const std::string no_such = "No such file or directory\n";
  // A bare cd does not go home and "cd -" does not go back: both are refused with the same message
  // as a missing name, a regular file or an empty word. The 1 left by false must still be there
  // afterwards, and pwd must still give the start.
  expect_answers(shell_, {{"false", ""},
                          {"cd", "", no_such},
                          {"cd sub deeper", "", "cd: too many argument\n"},
                          {"cd missing", "", no_such},
                          {"cd file", "", no_such},
                          {"cd ''", "", no_such},
                          {"cd -", "", no_such},
                          {"cd missing > out", "", no_such},
                          {"echo $?", "1\n"},
                          {"pwd", top() + "\n"}});
  // The redirection creates the file, but the refusal went to standard error, so it stays empty.
  EXPECT_EQ(file_text(shell_.directory() / "out"), "");
}

// ---- exit

struct t_exit_case {
  std::string line;
  // The status as the parent sees it, one byte: -1 arrives as 255 and 256 as 0.
  int status;
  bool says_exit;   // "exit\n" on standard output
  std::string err;  // without a newline
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// t_exit_case.
void PrintTo(const t_exit_case &c, std::ostream *os) {
  *os << "line: [" << c.line << "]";
}

class Exit : public testing::TestWithParam<t_exit_case> {};

TEST_P(Exit, EndsTheShellWithItsStatus) {
  const t_exit_case &c = GetParam();
  t_shell_session shell;
  shell.type(c.line + "\n");
  EXPECT_EQ(shell.wait_exit(), c.status);
  // The terminal echoes the typed line first. When says_exit is false the output must end right
  // there, so a stray "exit" fails the test as well.
  std::string tail = c.line + "\r\n" + (c.says_exit ? "exit\r\n" : "");
  EXPECT_TRUE(shell.output().ends_with(tail)) << "terminal: " << shell.output();
  EXPECT_EQ(shell.error_output(), c.err);
}

const std::string kNotNumeric = ": numeric argument required";

// The cases fix the order of the checks. A first word that is no number is reported even when a
// second word follows; then the word count is checked; only then the range. So 2147483648, one
// more than the largest 32-bit int, gives status 2 alone but "too many arguments" and status 1
// with another word. Each refusal still ends the shell.
INSTANTIATE_TEST_SUITE_P(
    Lines, Exit,
    testing::Values(t_exit_case{"exit", 0, true, ""}, t_exit_case{"exit 7", 7, true, ""},
                    t_exit_case{"exit -1", 255, true, ""}, t_exit_case{"exit 256", 0, true, ""},
                    t_exit_case{"exit '  +42'", 42, true, ""}, t_exit_case{"exit ''", 0, true, ""},
                    t_exit_case{"exit abc", 1, false, "vorn: exit abc" + kNotNumeric},
                    t_exit_case{"exit abc 1", 1, false, "vorn: exit abc" + kNotNumeric},
                    t_exit_case{"exit 1 2", 1, false, "vorn: exit too many arguments"},
                    t_exit_case{"exit 2147483648", 2, false, "vorn: exit 2147483648" + kNotNumeric},
                    t_exit_case{"exit 2147483648 1", 1, false, "vorn: exit too many arguments"}));

TEST(ExitIntoAFile, SaysExitOnTheTerminal) {
  t_shell_session shell;
  shell.type("exit 4 > out\n");
  EXPECT_EQ(shell.wait_exit(), 4);
  EXPECT_TRUE(shell.output().ends_with("exit 4 > out\r\nexit\r\n")) << shell.output();
  // The redirection is carried out, yet the word "exit" does not follow it into the file.
  EXPECT_EQ(file_text(shell.directory() / "out"), "");
}

TEST(ExitAfterAFailure, GivesZero) {
  t_shell_session shell;
  // Shows that the last status really is 1 before exit is typed without a word, which does not
  // pass it on.
  expect_answers(shell, {{"false", ""}, {"echo $?", "1\n"}});
  shell.type("exit\n");
  EXPECT_EQ(shell.wait_exit(), 0);
}

// ---- env, export and unset

// A shell that inherited HOME, ZED and the driver's PATH and TERM.
class Variables : public testing::Test {
 protected:
  Variables() : shell_(inheriting({"ZED=z", "HOME=/h"})) {}

  // Static because the constructor calls it while initialising shell_, before there is a session
  // to use.
  static t_shell_options inheriting(const std::vector<std::string> &extra) {
    t_shell_options options;
    options.environment = environment_with(extra);
    return options;
  }

  t_shell_session shell_;
};

TEST_F(Variables, EnvListsOnlyWhatWasInheritedWhileProgramsSeeEverything) {
  const std::string inherited = "HOME=/h\nPATH=/usr/bin:/bin\nTERM=dumb\nZED=z\n";
  // A and B are created in the shell, so env leaves them out while export lists them. The program
  // gets A=1 but not B, which has no value. HOME was inherited, so its new value does show in env.
  expect_answers(shell_, {{"env", inherited},
                          {"env ignores its words", inherited},
                          {"export A=1 B", ""},
                          {"env", inherited},
                          {"/usr/bin/env", "A=1\n" + inherited},
                          {"export",
                           "declare -x A=\"1\"\n"
                           "declare -x B\n"
                           "declare -x HOME=\"/h\"\n"
                           "declare -x PATH=\"/usr/bin:/bin\"\n"
                           "declare -x TERM=\"dumb\"\n"
                           "declare -x ZED=\"z\"\n"},
                          {"export HOME=/x", ""},
                          {"env", "HOME=/x\nPATH=/usr/bin:/bin\nTERM=dumb\nZED=z\n"}});
}

TEST_F(Variables, ExportSetsAppendsAndReachesProgramsOfTheSameLine) {
  // Appending to the unset B creates it, and C=a=b is split at the first "=". The export in the
  // pipeline changes the shell itself, so N reaches the program after it. The grep hides HOME,
  // PATH, TERM and ZED by their first letters.
  expect_answers(shell_, {{"export A=x", ""},
                          {"export A+=y B+=new \"Q=a  b\" E= C=a=b", ""},
                          {"export N=1 | /usr/bin/env | grep -v '^[HPTZ]'",
                           "A=xy\nB=new\nC=a=b\nE=\nN=1\nQ=a  b\n"},
                          {"echo $A$B", "xynew\n"}});
}

TEST_F(Variables, ExportRefusesImpossibleNames) {
  auto refused = [](const std::string &word) {
    return "bash: export: `" + word + "': not a valid identifier\n";
  };
  // A refused word does not stop the rest: B=2 stands between two bad words and is still set. The
  // message quotes the whole word with its value, and the status stays at the 1 that false left.
  expect_answers(shell_, {{"export A+", "", refused("A+")},
                          {"export =x", "", refused("=x")},
                          {"export +=x", "", refused("+=x")},
                          {"export 1A=x B=2 A-B=y", "", refused("1A=x") + refused("A-B=y")},
                          {"false", ""},
                          {"export 9", "", refused("9")},
                          {"echo $?", "1\n"},
                          {"/usr/bin/env | grep -v '^[HPTZ]'", "B=2\n"}});
}

TEST_F(Variables, ExportListsIntoAFile) {
  expect_answers(shell_, {{"export > list", ""}});
  EXPECT_EQ(file_text(shell_.directory() / "list"),
            "declare -x HOME=\"/h\"\ndeclare -x PATH=\"/usr/bin:/bin\"\n"
            "declare -x TERM=\"dumb\"\ndeclare -x ZED=\"z\"\n");
}

TEST_F(Variables, UnsetRemovesAndReportsOnItsOutput) {
  // No newline at the end: unset writes its messages to standard output back to back, as the case
  // with two bad names shows. Unknown names and A+ pass in silence, though export refuses A+.
  const std::string not_valid = "': not a valid identifier";
  expect_answers(
      shell_, {{"export A=1", ""},
               {"unset A HOME MISSING A+", ""},
               {"/usr/bin/env", "PATH=/usr/bin:/bin\nTERM=dumb\nZED=z\n"},
               {"unset 1A", "bash: unset: `1A" + not_valid},
               {"unset 1A a-b", "bash: unset: `1A" + not_valid + "bash: unset: `a-b" + not_valid},
               {"unset 1A > report", ""}});
  EXPECT_EQ(file_text(shell_.directory() / "report"), "bash: unset: `1A" + not_valid);
}

TEST_F(Variables, UnsetPathLeavesOnlyPaths) {
  // With PATH gone a bare name is not found and gives 127, while a name with a slash still runs.
  expect_answers(shell_, {{"unset PATH", ""},
                          {"ls", "", "vorn: ls: command not found\n"},
                          {"echo $?", "127\n"},
                          {"/bin/echo still", "still\n"}});
}

TEST(InheritedTwice, TheLaterStandsFirstUntilUnset) {
  t_shell_options options;
  // The whole list is given here instead of through environment_with, so that D can stand in it
  // twice. Each unset takes away one entry, the later one first, which brings D=first back into
  // view.
  options.environment = {"PATH=/usr/bin:/bin", "D=first", "TERM=dumb", "D=second"};
  t_shell_session shell(options);
  expect_answers(shell, {{"echo $D", "second\n"},
                         {"env", "D=second\nD=first\nPATH=/usr/bin:/bin\nTERM=dumb\n"},
                         {"unset D", ""},
                         {"echo $D", "first\n"},
                         {"unset D", ""},
                         {"env", "PATH=/usr/bin:/bin\nTERM=dumb\n"}});
}

// Names compare as kw_strcmp compares them: bytes as signed values, the end of a name as a 0
// byte. A byte above 0x7F is negative, so "\xc3\xa9t\xc3\xa9" comes before the empty name and
// "AB\xc3\xa9" before "AB"; nothing else is inherited, not even PATH.
TEST(InheritedOrder, ListingsAndProgramsSeeTheStoresOrder) {
  t_shell_options options;
  // Given in an order unlike the expected listing, so the sorting is really tested. As a signed
  // value 0xC3 is -61, below the 0 that ends a name.
  options.environment = {"AB=1", "AB\xc3\xa9=2", "=3", "\xc3\xa9t\xc3\xa9=4"};
  t_shell_session shell(options);
  const std::string inherited = "\xc3\xa9t\xc3\xa9=4\n=3\nAB\xc3\xa9=2\nAB=1\n";
  expect_answers(shell,
                 {{"env", inherited},
                  {"/usr/bin/env", inherited},
                  {"export",
                   "declare -x \xc3\xa9t\xc3\xa9=\"4\"\n"
                   "declare -x =\"3\"\n"
                   "declare -x AB\xc3\xa9=\"2\"\n"
                   "declare -x AB=\"1\"\n"},
                  // Created names are put in their place by the same order.
                  {"export ABC=5 A=0 AB=6", ""},
                  {"/usr/bin/env", "\xc3\xa9t\xc3\xa9=4\n=3\nA=0\nAB\xc3\xa9=2\nAB=6\nABC=5\n"},
                  {"env", "\xc3\xa9t\xc3\xa9=4\n=3\nAB\xc3\xa9=2\nAB=6\n"},
                  {"export",
                   "declare -x \xc3\xa9t\xc3\xa9=\"4\"\n"
                   "declare -x =\"3\"\n"
                   "declare -x A=\"0\"\n"
                   "declare -x AB\xc3\xa9=\"2\"\n"
                   "declare -x AB=\"6\"\n"
                   "declare -x ABC=\"5\"\n"}});
  EXPECT_EQ(shell.error_output(), "");
}

// ---- $ references in a typed line

// A name runs to the next "$", "?" or quote, so a space does not end it; what a value brings in
// is read by the parser as if it had been typed.
TEST(References, ExpandInTheTypedLine) {
  t_shell_options options;
  options.environment = environment_with({"V=abc", "E=", "W=it's", "D=$V", "P=x|y", "S=a   b"});
  t_shell_session shell(options);
  // In "echo $V foo" the name is "V foo", which is unset, so only the newline remains; in "echo $V
  // | wc -c" the name swallows the pipe too. A quote ends the name, so "$V"/dir keeps its tail.
  // The value of D is not expanded again, but unquoted S is split into words and the "|" in P
  // starts a second command, y, whose failure sets 127.
  expect_answers(shell, {{"echo \"$V\" '$V' $V", "abc $V abc\n"},
                         {"echo \"'$V'\" '\"$V\"'", "'abc' \"$V\"\n"},
                         {"echo $V \"$V\"", "abc\n"},
                         {"echo $V foo", "\n"},
                         {"echo \"$V\"/dir", "abc/dir\n"},
                         {"echo $V | wc -c", "\n"},
                         {"echo x$E$v", "x\n"},
                         {"echo $D", "$V\n"},
                         {"echo $W\"$V\"", "it's\"$V\"\n"},
                         {"echo $S", "a b\n"},
                         {"echo \"$S\"", "a   b\n"},
                         {"false", ""},
                         {"echo $?x $$ $'q' $", "1x PID $q $\n"},
                         {"echo $P", "", "vorn: y: command not found\n"},
                         {"echo $?", "127\n"}});
}

}  // namespace
}  // namespace vorn_e2e
