#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "shell_session.h"

namespace vorn_e2e {
namespace {

// Keys typed at the prompt and exactly what the terminal then shows: the keys' echo, the
// completion and a list of choices, with {p} for the prompt drawn again. The editor rings its
// bell ("\a"), for no choice or several, on standard error.
struct t_keys {
  std::string keys;
  std::string shown;
};

struct t_completion_case {
  std::string name;
  std::vector<std::string> before;  // lines typed first, each printing nothing
  std::vector<t_keys> steps;        // then Enter
  std::string out;                  // what the completed line prints
  std::string err = "";             // standard error of the whole session, bells included
};

void PrintTo(const t_completion_case &c, std::ostream *os) {
  *os << c.name;
}

// A private PATH, bin, of made-up programs that say their name when run:
//   bin/vornalpha bin/vornbeta bin/vornbee    bin/vornplain not executable, bin/vorndir/
//   other/vorngamma (an other PATH for a later line)
//   spaced/"vornsp ace" spaced/"vornq'uote" (names that need quotes, for a later line)
// and the shell's directory, work: file_one, file_two, "my file", sub/, script (runnable).
class Completion : public testing::TestWithParam<t_completion_case> {
 protected:
  Completion() {
    for (const char *name : {"bin/vornalpha", "bin/vornbeta", "bin/vornbee", "other/vorngamma"})
      program(name);
    program("work/script");
    program("spaced/vornsp ace");
    program("spaced/vornq'uote");
    touch("bin/vornplain");
    std::filesystem::create_directories(dir_.path() / "bin/vorndir");
    std::filesystem::create_directories(dir_.path() / "work/sub");
    for (const char *name : {"work/file_one", "work/file_two", "work/my file"}) touch(name);
  }

  std::string in_dir(std::string text) const {
    for (std::size_t at; (at = text.find("{d}")) != std::string::npos;)
      text.replace(at, 3, dir_.path().string());
    return text;
  }

  t_shell_options options() const {
    t_shell_options options;
    options.environment = environment_with({"PATH=" + (dir_.path() / "bin").string(), "VORN_ONE=1",
                                            "VORN_TWO=2", "SPACED_VALUE=a  b"});
    options.directory = dir_.path() / "work";
    return options;
  }

 private:
  void program(const std::string &relative) {
    const std::filesystem::path file = dir_.path() / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "#!/bin/sh\necho \"ran-${0##*/}\"\n";
    std::filesystem::permissions(file, std::filesystem::perms::owner_all);
  }
  void touch(const std::string &relative) { std::ofstream(dir_.path() / relative).flush(); }

  t_temp_dir dir_;
};

std::string with_prompt(std::string text, const std::string &prompt) {
  for (std::size_t at; (at = text.find("{p}")) != std::string::npos;) text.replace(at, 3, prompt);
  return text;
}

TEST_P(Completion, TabCompletesTheWordItStandsOn) {
  const t_completion_case &c = GetParam();
  t_shell_session shell(options());
  for (const std::string &line : c.before) ASSERT_EQ(shell.type_line(in_dir(line)), "") << line;
  for (const t_keys &step : c.steps) {
    shell.type(step.keys);
    const std::string shown = with_prompt(step.shown, shell.prompt());
    EXPECT_EQ(shell.wait_for(shown), shown) << step.keys;
  }
  EXPECT_EQ(shell.type_line(""), c.out);
  EXPECT_EQ(shell.error_output(), c.err);
}

// With 1000 columns a list is one row: each choice padded to the longest one and two spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, Completion,
    testing::Values(
        t_completion_case{"BuiltIn", {}, {{"ec\thi", "echo hi"}}, "hi\n"},
        t_completion_case{"ProgramOnThePath", {}, {{"vornal\t", "vornalpha "}}, "ran-vornalpha\n"},
        t_completion_case{"FirstWordAfterAPipe",
                          {},
                          {{"echo x | vornal\t", "echo x | vornalpha "}},
                          "ran-vornalpha\n"},
        t_completion_case{"DoubleTabListsBuiltInsAndProgramsOnly",
                          {},
                          {{"\t\t",
                            "\r\ncd         echo       env        exit       export     "
                            "pwd        unset      vornalpha  vornbee    vornbeta   \r\n{p}"},
                           {"vornbe\t", "vornbe"},
                           {"t\t", "ta "}},
                          "ran-vornbeta\n",
                          "\a\a"},
        t_completion_case{"ThePathTheStoreHoldsNow",
                          {"export PATH={d}/other"},
                          {{"vorn\t", "vorngamma "}},
                          "ran-vorngamma\n"},
        t_completion_case{
            "OnlyBuiltInsWithoutAPath",
            {"unset PATH"},
            {{"e\t\t", "e\r\necho    env     exit    export  \r\n{p}e"}, {"c\t", "cho "}},
            "\n",
            "\a"},
        t_completion_case{"TheFirstWordIsNoFileName",
                          {},
                          {{"file_\t\t", "file_"}},
                          "",
                          "\a\avorn: file_: command not found\n"},
        t_completion_case{
            "APathNameOnceTheWordHoldsASlash", {}, {{"./scr\t", "./script "}}, "ran-script\n"},
        t_completion_case{
            "FileNamesAfterTheFirstWord",
            {},
            {{"echo file_\t\t", "echo file_\r\nfile_one  file_two  \r\n{p}echo file_"},
             {"o\t", "one "}},
            "file_one\n",
            "\a"},
        t_completion_case{"ADirectoryGetsASlash", {}, {{"echo su\t", "echo sub/"}}, "sub/\n"},
        t_completion_case{"AFileNameWithASpaceIsQuoted",
                          {},
                          {{"echo my\t", "echo my\b\b'my file' "}},
                          "my file\n"},
        // A name runs to the next quote: the reference is closed, and what follows is a word.
        t_completion_case{"AVariableAfterADollar",
                          {},
                          {{"echo $VORN_O\t", "echo $VORN_O\b\b\b\b\b\b\b\"$VORN_ONE\" "}},
                          "1\n"},
        t_completion_case{
            "AVariableThenAWord",
            {},
            {{"echo $VORN_O\t", "echo $VORN_O\b\b\b\b\b\b\b\"$VORN_ONE\" "}, {"x", "x"}},
            "1 x\n"},
        t_completion_case{
            "AVariableWithSpacesStaysOneWord",
            {},
            {{"echo a$SPACED_V\t", "echo a$SPACED_V\b\b\b\b\b\b\b\b\b\"$SPACED_VALUE\" "},
             {"x", "x"}},
            "aa  b x\n"},
        t_completion_case{"AProgramNameWithASpaceIsQuoted",
                          {"export PATH={d}/spaced"},
                          {{"vornsp\t", "vornsp\b\b\b\b\b\b'vornsp ace' "}},
                          "ran-vornsp ace\n"},
        t_completion_case{"AProgramNameWithAQuoteIsQuoted",
                          {"export PATH={d}/spaced"},
                          {{"vornq\t", "vornq\b\b\b\b\b\"vornq'uote\" "}},
                          "ran-vornq'uote\n"},
        t_completion_case{
            "AVariableInDoubleQuotes", {}, {{"echo \"$VORN_T\t", "echo \"$VORN_TWO\" "}}, "2\n"},
        t_completion_case{
            "DoubleTabListsVariables",
            {},
            {{"echo $VORN_\t\t", "echo $VORN_\r\nVORN_ONE  VORN_TWO  \r\n{p}echo $VORN_"},
             {"T\t", "T\b\b\b\b\b\b\b\"$VORN_TWO\" "}},
            "2\n",
            "\a"},
        t_completion_case{
            "TheVariablesTheStoreHoldsNow",
            {"export VORN_NEW=3", "unset VORN_ONE"},
            {{"echo $VORN_\t\t", "echo $VORN_\r\nVORN_NEW  VORN_TWO  \r\n{p}echo $VORN_"},
             {"N\t", "N\b\b\b\b\b\b\b\"$VORN_NEW\" "}},
            "3\n",
            "\a"}),
    [](const testing::TestParamInfo<t_completion_case> &info) { return info.param.name; });

// A file with a name the shell's quoting must hold, in the shell's own directory: Tab writes the
// name as one word whose quote removal gives it back, and the line then names exactly that file.
struct t_quoted_name_case {
  std::string name;
  std::string path;  // relative to the shell's directory, where the file lies
  bool program;      // a script saying "ran" instead of a file holding "held\n"
  std::vector<t_keys> steps;
  std::string out;
};

void PrintTo(const t_quoted_name_case &c, std::ostream *os) {
  *os << c.name;
}

class QuotedName : public testing::TestWithParam<t_quoted_name_case> {};

TEST_P(QuotedName, TabQuotesItSoThatTheLineNamesTheFile) {
  const t_quoted_name_case &c = GetParam();
  t_shell_session shell;
  const std::filesystem::path file = shell.directory() / c.path;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << (c.program ? "#!/bin/sh\necho ran\n" : "held\n");
  if (c.program) std::filesystem::permissions(file, std::filesystem::perms::owner_all);
  for (const t_keys &step : c.steps) {
    shell.type(step.keys);
    EXPECT_EQ(shell.wait_for(step.shown), step.shown) << step.keys;
  }
  EXPECT_EQ(shell.type_line(""), c.out);
  EXPECT_EQ(shell.error_output(), "");
  EXPECT_EQ(shell.type_line("echo $?"), "0\n");
}

INSTANTIATE_TEST_SUITE_P(
    Names, QuotedName,
    testing::Values(
        t_quoted_name_case{"SingleQuote",
                           "it's here.txt",
                           false,
                           {{"cat it\t", "cat it\b\b\"it's here.txt\" "}},
                           "held\n"},
        t_quoted_name_case{"DoubleQuotes",
                           "say \"hi\".txt",
                           false,
                           {{"cat sa\t", "cat sa\b\b'say \"hi\".txt' "}},
                           "held\n"},
        t_quoted_name_case{
            "Dollar", "$HOME.txt", false, {{"cat \t", "cat '$HOME.txt' "}}, "held\n"},
        t_quoted_name_case{
            "Operators", "a|b<c>d", false, {{"cat a\t", "cat a\b'a|b<c>d' "}}, "held\n"},
        t_quoted_name_case{"BothQuotes",
                           "both'\"mixed",
                           false,
                           {{"cat bo\t", "cat bo\b\b\"both'\"'\"mixed' "}},
                           "held\n"},
        // The quote typed before the name gives way to the quotes the name needs.
        t_quoted_name_case{"AfterAnOpenedQuote",
                           "it's here.txt",
                           false,
                           {{"cat 'it\t", "cat 'it\b\b\b\"it's here.txt\" "}},
                           "held\n"},
        t_quoted_name_case{"BothQuotesAfterAnOpenedQuote",
                           "both'\"mixed",
                           false,
                           {{"cat \"bo\t", "cat \"bo\b\b\b''\"both'\"'\"mixed' "}},
                           "held\n"},
        // What stands before a quote opened inside the word stays, and is part of the name.
        t_quoted_name_case{"AfterAQuoteOpenedInsideTheWord",
                           "it's here.txt",
                           false,
                           {{"cat it\"'s\t", "cat it\"'s here.txt\" "}},
                           "held\n"},
        // No "~" stands for a home directory.
        t_quoted_name_case{
            "ATildeIsPartOfTheName", "~tilde", false, {{"cat ~t\t", "cat ~tilde "}}, "held\n"},
        t_quoted_name_case{"IntoADirectoryHoldingAQuote",
                           "it's dir/inner file",
                           false,
                           {{"cat it\t", "cat it\b\b\"it's dir\"/"}, {"\t", "\b\b/inner file\" "}},
                           "held\n"},
        t_quoted_name_case{
            "APathAsTheCommand",
            "it's dir/say \"ran\"",
            true,
            {{"./it\t", "./it\b\b\b\b\"./it's dir\"/"}, {"\t", "\b\b/say \"'\"ran\"' "}},
            "ran\n"}),
    [](const testing::TestParamInfo<t_quoted_name_case> &info) { return info.param.name; });

// More choices than the editor lists without asking: a question first. Ctrl-C there ends it
// like any line: a fresh prompt, and the next key is the first of a new line, not an answer.
struct t_question_case {
  std::string name;
  std::string keys;      // what brings the question
  std::string question;  // what the terminal shows from the keys on
  std::string err;       // the bells
  unsigned short rows = 50;
  std::string answer = "";   // typed to the question before Ctrl-C
  std::string asked = "";    // what that shows, the pager's question last
  std::string redrawn = "";  // shown once the next key comes, with {p} for the prompt
};

void PrintTo(const t_question_case &c, std::ostream *os) {
  *os << c.name;
}

// A PATH of 120 programs, vornprog000 to vornprog119, and a shell directory of 120 files,
// file000 to file119: beside the built-ins, more than the editor's 100.
class t_many_choices {
 public:
  t_many_choices() {
    std::filesystem::create_directories(dir_.path() / "bin");
    std::filesystem::create_directories(dir_.path() / "work");
    for (int i = 0; i < 120; ++i) {
      const std::string number = std::to_string(1000 + i).substr(1);
      const std::filesystem::path program = dir_.path() / "bin" / ("vornprog" + number);
      std::ofstream(program) << "#!/bin/sh\n";
      std::filesystem::permissions(program, std::filesystem::perms::owner_all);
      std::ofstream(dir_.path() / "work" / ("file" + number)).flush();
    }
  }

  t_shell_options options(unsigned short rows) const {
    t_shell_options options;
    options.environment = environment_with({"PATH=" + (dir_.path() / "bin").string()});
    options.directory = dir_.path() / "work";
    options.rows = rows;
    options.columns = 80;
    return options;
  }

 private:
  t_temp_dir dir_;
};

class InterruptedQuestion : public testing::TestWithParam<t_question_case> {
 protected:
  t_many_choices choices_;
};

TEST_P(InterruptedQuestion, CtrlCGivesAFreshPromptAndTheNextKeyStartsTheLine) {
  const t_question_case &c = GetParam();
  t_shell_session shell(choices_.options(c.rows));
  shell.type(c.keys);
  EXPECT_EQ(shell.wait_for(c.question), c.question);
  if (!c.answer.empty()) {
    shell.type(c.answer);
    shell.wait_for(c.asked);
  }
  shell.press_ctrl_c();
  EXPECT_EQ(shell.wait_for_prompt(), "^C\r\n" + shell.prompt());
  shell.type("y");
  shell.type(
      "\x7f"
      "echo after\n");
  EXPECT_EQ(shell.wait_for("\n"), with_prompt(c.redrawn, shell.prompt()) + "y\b \becho after\r\n");
  EXPECT_EQ(shell.wait_for_prompt(), "after\r\n" + shell.prompt());
  EXPECT_EQ(shell.error_output(), c.err);
}

INSTANTIATE_TEST_SUITE_P(
    Questions, InterruptedQuestion,
    testing::Values(
        t_question_case{"TabTabOnAnEmptyLine", "\t\t",
                        "\r\nDisplay all 127 possibilities? (y or n)", "\a"},
        t_question_case{"MetaQuestionMark", "\x1b?", "\r\nDisplay all 127 possibilities? (y or n)",
                        ""},
        t_question_case{"FileNames", "cat file\t\t",
                        "cat file\r\nDisplay all 120 possibilities? (y or n)", "\a"},
        // A list longer than the terminal is shown a page at a time, with a question of its
        // own after each; the pager clears its line when it ends, and the prompt comes again.
        t_question_case{"ThePagerAfterTheQuestion", "\t\t",
                        "\r\nDisplay all 127 possibilities? (y or n)", "\a", 10, "y", "--More--",
                        "\r\r{p}"}),
    [](const testing::TestParamInfo<t_question_case> &info) { return info.param.name; });

// "n", and Ctrl-G, the editor's key to give up, decline the list: a fresh prompt, the line as it
// was, and the matches released, as the end of the session shows under the leak checker.
class DeclinedQuestion : public testing::TestWithParam<std::string> {
 protected:
  t_many_choices choices_;
};

TEST_P(DeclinedQuestion, GivesAFreshPromptAndKeepsTheLine) {
  t_shell_session shell(choices_.options(50));
  shell.type("echo file\t\t");
  shell.wait_for("Display all 120 possibilities? (y or n)");
  shell.type(GetParam());
  EXPECT_EQ(shell.wait_for_prompt(), "\r\n" + shell.prompt());
  EXPECT_EQ(shell.type_line("000"), "file000\n");
  shell.press_ctrl_d();
  EXPECT_EQ(shell.wait_exit(), 0);
  EXPECT_EQ(shell.error_output(), "\a");
}

INSTANTIATE_TEST_SUITE_P(Answers, DeclinedQuestion, testing::Values("n", "\x07"),
                         [](const testing::TestParamInfo<std::string> &info) {
                           return info.param == "n" ? std::string("N") : std::string("CtrlG");
                         });

}  // namespace
}  // namespace vorn_e2e
