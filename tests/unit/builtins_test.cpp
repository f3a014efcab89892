/*
 * Runs the shell's built-ins inside the test process and compares their results, the bytes they
 * wrote and the state they left with what is expected, mostly from tables of cases. A built-in
 * goes through run_with_out or run_with_stdout, which redirect descriptors while it runs and hand
 * back a t_run; the expectations follow once the descriptors are restored, so the test's own
 * messages are not captured. The pwd and cd tests change the working directory of the whole
 * process. The env, export and unset tests each build their own store, so they share no variables.
 */
#include "builtins/builtins.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "directory/directory.h"
#include "env/env.h"
#include "output/output.h"
#include "test_files.h"

namespace {

using t_words = std::vector<std::string>;

// What a built-in left behind: its result and the bytes of its output descriptors.
struct t_run {
  // No case here expects -1, so a result that was never set cannot pass for a real one.
  int result = -1;
  std::string out;
  std::string err;
};

t_run run_with_out(const std::function<int(t_output &out)> &builtin) {
  t_run run;
  t_memory_file out;
  run.err = capture(2, [&] {
    // The output object lives only inside the call, while the memory file under it is declared
    // outside. The object is therefore gone before out.text() reads the file, and the file is
    // still open when the object ends.
    t_output output(out.fd());
    run.result = builtin(output);
  });
  run.out = out.text();
  return run;
}

t_run run_with_stdout(const std::function<int()> &builtin) {
  t_run run;
  // The capture of standard error sits inside that of standard output. Each one restores its
  // descriptor before it returns its text, so both are back in place when the t_run reaches the
  // caller.
  run.out = capture(1, [&] { run.err = capture(2, [&] { run.result = builtin(); }); });
  return run;
}

// How a failing case names itself: its words, each cut short.
template <typename t_case>
requires requires(t_case c) {
  // Having a member args is what selects this printer, so the exit, echo, cd and store cases share
  // it. t_number_case holds a single word instead and has its own overload below.
  c.args;
}
void PrintTo(const t_case &c, std::ostream *os) {
  *os << "words:";
  // Some echo words are 300000 bytes long; 40 bytes of each are enough to recognise the case
  // without flooding the report.
  for (const std::string &word : c.args) *os << " [" << word.substr(0, 40) << "]";
}

// ---- kw_atoi_check

struct t_number_case {
  std::string word;
  // 0 for a word taken as an int, 1 for one that is not a number, 2 for a number outside the range
  // of int.
  int check;
};

void PrintTo(const t_number_case &c, std::ostream *os) {
  *os << "word: [" << c.word << "]";
}

class AtoiCheck : public testing::TestWithParam<t_number_case> {};

TEST_P(AtoiCheck, ClassifiesTheWord) {
  EXPECT_EQ(kw_atoi_check(GetParam().word), GetParam().check);
}

// The value decides, not the length: 2147483647 behind a long row of zeros is still 0, and one
// more than that is 2. An empty or blank word counts as a number, but a sign without digits does
// not. White space is accepted in front only. The last word is written as two literals because
// "\x011" would be read as one hexadecimal escape.
INSTANTIATE_TEST_SUITE_P(
    Words, AtoiCheck,
    testing::Values(t_number_case{"7", 0}, t_number_case{"+7", 0}, t_number_case{"   7", 0},
                    t_number_case{" \t\n\v\f\r7", 0}, t_number_case{"-1", 0}, t_number_case{"0", 0},
                    t_number_case{"256", 0}, t_number_case{"2147483647", 0},
                    t_number_case{"0000000000000000000000002147483647", 0},
                    t_number_case{"-2147483648", 0}, t_number_case{"", 0}, t_number_case{"  ", 0},
                    t_number_case{"2147483648", 2}, t_number_case{"+2147483648", 2},
                    t_number_case{"-2147483649", 2},
                    t_number_case{"99999999999999999999999999999", 2},
                    t_number_case{"-99999999999999999999999999999", 2},
                    // the bound is met before the stray letter is looked at
                    t_number_case{"2147483648x", 2}, t_number_case{"7 ", 1}, t_number_case{"7a", 1},
                    t_number_case{"abc", 1}, t_number_case{"--1", 1}, t_number_case{"+-1", 1},
                    t_number_case{"+", 1}, t_number_case{"-", 1}, t_number_case{" - ", 1},
                    t_number_case{"1 2", 1}, t_number_case{"0x10", 1},
                    t_number_case{"\x01"
                                  "1",
                                  1}));

// ---- exit

struct t_exit_case {
  t_words args;
  int status;
  std::string out;
  std::string err;
};

class Exit : public testing::TestWithParam<t_exit_case> {};

TEST_P(Exit, GivesTheStatusAndItsMessages) {
  const t_exit_case &c = GetParam();
  // kw_exit is given no output object, so both real descriptors are captured. It returns the
  // status instead of ending the process, which is what lets the test go on and compare it.
  t_run run = run_with_stdout([&] { return kw_exit(c.args, true); });
  EXPECT_EQ(run.result, c.status);
  EXPECT_EQ(run.out, c.out);
  EXPECT_EQ(run.err, c.err);
}

const std::string kNotNumeric = ": numeric argument required";

// An accepted number is reduced to its low eight bits: 300 - 256 = 44, and -257 + 512 = 255. Only
// then is "exit" written; a refusal leaves standard output empty and puts its message, without a
// newline, on standard error. The refusal statuses are those of kw_atoi_check, 1 and 2, except
// that too many words give 1 even when the first is out of range.
INSTANTIATE_TEST_SUITE_P(
    Words, Exit,
    testing::Values(t_exit_case{{}, 0, "exit\n", ""}, t_exit_case{{"7"}, 7, "exit\n", ""},
                    t_exit_case{{"  +42"}, 42, "exit\n", ""},
                    t_exit_case{{"-1"}, 255, "exit\n", ""}, t_exit_case{{"-256"}, 0, "exit\n", ""},
                    t_exit_case{{"-257"}, 255, "exit\n", ""}, t_exit_case{{"256"}, 0, "exit\n", ""},
                    t_exit_case{{"300"}, 44, "exit\n", ""},
                    t_exit_case{{"2147483647"}, 255, "exit\n", ""},
                    t_exit_case{{"-2147483648"}, 0, "exit\n", ""},
                    t_exit_case{{""}, 0, "exit\n", ""},
                    t_exit_case{{"abc"}, 1, "", "vorn: exit abc" + kNotNumeric},
                    t_exit_case{{"7 "}, 1, "", "vorn: exit 7 " + kNotNumeric},
                    // a word that is not a number is reported before the count of words
                    t_exit_case{{"abc", "1"}, 1, "", "vorn: exit abc" + kNotNumeric},
                    t_exit_case{{"1", "2"}, 1, "", "vorn: exit too many arguments"},
                    t_exit_case{{"2147483648"}, 2, "", "vorn: exit 2147483648" + kNotNumeric},
                    t_exit_case{{"-2147483649"}, 2, "", "vorn: exit -2147483649" + kNotNumeric},
                    // a number too large comes after the count of words
                    t_exit_case{{"2147483648", "1"}, 1, "", "vorn: exit too many arguments"}));

// ---- echo

struct t_echo_case {
  t_words args;
  std::string out;
};

class Echo : public testing::TestWithParam<t_echo_case> {};

TEST_P(Echo, WritesItsWords) {
  const t_echo_case &c = GetParam();
  t_run run = run_with_out([&](t_output &out) { return echo(out, c.args); });
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.out, c.out);
  EXPECT_EQ(run.err, "");
}

// A leading word is an option when it consists of dashes and n's with at least one n: "-n-n", "n"
// and "n-" count, while "-", "--" and "-na" are text. Options end at the first other word, so
// {"-n", "-a", "-n"} writes "-a -n". One option or several have the same effect, no newline at the
// end. White space at the end of a word is kept.
INSTANTIATE_TEST_SUITE_P(
    Words, Echo,
    testing::Values(
        t_echo_case{{}, "\n"}, t_echo_case{{"-n"}, ""}, t_echo_case{{"a"}, "a\n"},
        t_echo_case{{"-n", "a", "b"}, "a b"}, t_echo_case{{"a", "-n"}, "a -n\n"},
        t_echo_case{{"-nnn", "-n-n", "x"}, "x"}, t_echo_case{{"n", "x"}, "x"},
        t_echo_case{{"--n", "n-", "x"}, "x"}, t_echo_case{{"-", "x"}, "- x\n"},
        t_echo_case{{"--", "x"}, "-- x\n"}, t_echo_case{{"-na"}, "-na\n"},
        t_echo_case{{"-N", "x"}, "-N x\n"}, t_echo_case{{"-n", "-a", "-n"}, "-a -n"},
        // leading white space is skipped, also before an option
        t_echo_case{{"\t  hi", " \v\f\rthere"}, "hi there\n"}, t_echo_case{{"  -n", "x"}, "x"},
        t_echo_case{{"a b "}, "a b \n"},
        // words left empty stay words, with their separators
        t_echo_case{{"   ", "x"}, " x\n"}, t_echo_case{{"", "x"}, " x\n"},
        t_echo_case{{"a", "", "b"}, "a  b\n"}, t_echo_case{{"-n", ""}, ""},
        t_echo_case{{"x", ""}, "x \n"},
        t_echo_case{{std::string(300000, 'w'), "end"}, std::string(300000, 'w') + " end\n"},
        // A large word goes out on its own, after what was gathered before it.
        t_echo_case{{"a", "b", std::string(70000, 'w'), "c", std::string(70000, 'x')},
                    "a b " + std::string(70000, 'w') + " c " + std::string(70000, 'x') + "\n"}));

// ---- pwd and cd

// A tree to move around in: root/sub/deeper and the plain file root/file.
class Directories : public testing::Test {
 protected:
  Directories() {
    std::filesystem::create_directories(root_.path() / "sub" / "deeper");
    // The stream is a temporary, so the file is closed and its byte written out by the end of this
    // statement.
    std::ofstream(root_.path() / "file") << "x";
  }

  // current_path throws when the working directory cannot be named, so this helper is of use only
  // while that directory exists.
  static std::filesystem::path here() { return std::filesystem::current_path(); }

  const std::filesystem::path &root() const { return root_.path(); }
  std::filesystem::path below_root(const std::string &relative) const {
    // The empty case needs its own branch: root() / "" would end in a separator, and such a path
    // does not compare equal to the one here() returns.
    return relative.empty() ? root() : root() / relative;
  }

  // Removes the working directory from under the process.
  void remove_working_directory() {
    std::filesystem::create_directory(root() / "gone");
    // The process has to stand in the directory before it is removed. From then on its working
    // directory has no path, which is the failure the tests for pwd and cd rely on. The removal
    // itself uses an absolute path and does not depend on where the process stands.
    std::filesystem::current_path(root() / "gone");
    std::filesystem::remove(root() / "gone");
  }

 private:
  t_entered_temp_dir root_;
};

TEST_F(Directories, PwdWritesTheWorkingDirectoryToItsOutput) {
  std::filesystem::current_path(root() / "sub");
  t_run run = run_with_out([](t_output &out) { return pwd(out); });
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.out, (root() / "sub").string() + "\n");
  EXPECT_EQ(run.err, "");
}

TEST_F(Directories, PwdReportsAnUnknownDirectoryOnItsOutput) {
  remove_working_directory();
  t_run run = run_with_out([](t_output &out) { return pwd(out); });
  EXPECT_EQ(run.result, 1);
  EXPECT_EQ(run.out, "Error getcwd\n");
  EXPECT_EQ(run.err, "");
}

struct t_cd_case {
  std::string start;  // below the root
  t_words args;
  int result;
  std::string end;  // below the root; empty: the root itself
  std::string err;
};

// Directories already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class Cd : public Directories, public testing::WithParamInterface<t_cd_case> {};

TEST_P(Cd, MovesOrSaysWhy) {
  const t_cd_case &c = GetParam();
  std::filesystem::current_path(below_root(c.start));
  t_run run = run_with_out([&](t_output &out) { return move_folder(c.args, out); });
  EXPECT_EQ(run.result, c.result);
  // In the refused cases end equals start, so this line also proves that a failed cd left the
  // process where it was.
  EXPECT_EQ(here(), below_root(c.end));
  EXPECT_EQ(run.err, c.err);
  EXPECT_EQ(run.out, "");
}

const std::string kNoSuch = "No such file or directory\n";

// The result is 0 after a move and 1 after a refusal. A cd without words is refused rather than
// going to a home directory, and a plain file gets the same message as a missing name. Two words
// are refused even though the first, "deeper", exists below "sub".
INSTANTIATE_TEST_SUITE_P(
    Words, Cd,
    testing::Values(
        t_cd_case{"sub", {}, 1, "sub", kNoSuch},
        t_cd_case{"sub", {"deeper", "x"}, 1, "sub", "cd: too many argument\n"},
        t_cd_case{"", {"sub"}, 0, "sub", ""}, t_cd_case{"", {"sub/deeper"}, 0, "sub/deeper", ""},
        t_cd_case{"", {"./sub"}, 0, "sub", ""}, t_cd_case{"sub/deeper", {".."}, 0, "sub", ""},
        t_cd_case{"sub/deeper", {"../.."}, 0, "", ""}, t_cd_case{"sub", {"."}, 0, "sub", ""},
        t_cd_case{"sub", {""}, 1, "sub", kNoSuch}, t_cd_case{"", {"missing"}, 1, "", kNoSuch},
        t_cd_case{"", {"file"}, 1, "", kNoSuch},
        // no word has a meaning of its own
        t_cd_case{"", {"-"}, 1, "", kNoSuch}, t_cd_case{"", {"~"}, 1, "", kNoSuch}));

TEST_F(Directories, CdTakesAnAbsolutePathAsItIs) {
  t_run run =
      run_with_out([&](t_output &out) { return move_folder({{(root() / "sub").string()}}, out); });
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(here(), root() / "sub");
  // The second move starts from root/sub, so ending in "/" shows that an absolute word is not
  // joined to the current directory.
  run = run_with_out([&](t_output &out) { return move_folder({{"/"}}, out); });
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(here(), "/");
}

// From a removed directory a relative word must not be tried from the root, where a
// directory of that name does exist.
TEST_F(Directories, CdRefusesARelativePathFromAnUnknownDirectory) {
  std::string below_root;
  for (const auto &entry : std::filesystem::directory_iterator("/"))
    if (entry.is_directory()) below_root = entry.path().filename().string();
  // The loop keeps the last directory name it meets. Without a name the word would be empty, which
  // cd refuses anyway, and the test would prove nothing.
  ASSERT_FALSE(below_root.empty());
  remove_working_directory();
  t_run run = run_with_out([&](t_output &out) { return move_folder({{below_root}}, out); });
  EXPECT_EQ(run.result, 1);
  // Two messages are expected on two descriptors: the failed lookup of the working directory on
  // the output, the refusal on standard error.
  EXPECT_EQ(run.out, "Error getcwd\n");
  EXPECT_EQ(run.err, kNoSuch);
  // Checked through get_pwd because here() would throw. No path means the process still stands in
  // the removed directory; a move to "/" or below it would give one.
  EXPECT_EQ(get_pwd(-1), std::nullopt) << "cd moved out of the removed directory";
}

// ---- env, export and unset

// A store made the way the shell makes it, from inherited "name=value" entries.
t_env_store inherited(std::vector<std::string> entries) {
  // The entries are taken by value, so the pointers are writable and last until init_env returns.
  // They end with this function, while the store goes on to the caller.
  std::vector<char *> table;
  for (std::string &entry : entries) table.push_back(entry.data());
  table.push_back(nullptr);
  return init_env(table.data());
}

// Each record as name, "=" and value when it has one, marked when it was inherited.
t_words records(const t_env_store &env) {
  t_words shown;
  // A missing value and an empty one must stay apart: the first shows as "V", the second as "E=".
  for (const t_env &var : env)
    shown.push_back(var.key + (var.value ? "=" + *var.value : "") +
                    (var.original ? " [inherited]" : ""));
  return shown;
}

TEST(Env, ListsTheInheritedVariablesInStoreOrder) {
  // NEW is absent from the expected listing because it was not inherited. HOME stays in it with
  // its changed value, since a new value does not take away the inherited mark. The order is by
  // byte, which puts "path" after every upper-case name.
  t_env_store env = inherited({"PATH=/bin", "HOME=/h", "EMPTY=", "path=low"});
  create_value_by_key("NEW", "made", env);
  create_value_by_key("HOME", "/changed", env);
  t_run run = run_with_out([&](t_output &out) { return print_env(env, out); });
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.out, "EMPTY=\nHOME=/changed\nPATH=/bin\npath=low\n");
  EXPECT_EQ(run.err, "");
}

TEST(ExportListing, WithoutWordsListsEveryVariable) {
  // Unlike env, the listing includes variables made later. BARE has no value and gets no equals
  // sign, C has an empty one and gets a pair of quotes, and the quotes inside A's value are
  // written as they are.
  t_env_store env = inherited({"B=2", "A=say \"hi\""});
  create_value_by_key("BARE", std::nullopt, env);
  create_value_by_key("C", "", env);
  t_run run = run_with_out([&](t_output &out) { return kw_export(env, {}, out); });
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.out,
            "declare -x A=\"say \"hi\"\"\n"
            "declare -x B=\"2\"\n"
            "declare -x BARE\n"
            "declare -x C=\"\"\n");
  EXPECT_EQ(run.err, "");
}

TEST(ExportListing, ListsALargeStoreWhole) {
  t_env_store env = inherited({});
  std::string expected;
  for (char c = 'A'; c <= 'Z'; ++c) {
    // Parentheses matter in both constructions: they mean a count and a character, where braces
    // would make a string of two characters.
    std::string key(1, c);
    std::string value(10000, c);
    create_value_by_key(key, value, env);
    expected += "declare -x " + key + "=\"" + value + "\"\n";
  }
  // The 26 lines of 10016 bytes come to 260416 bytes, so a listing cut short or put out of order
  // would show. Keys are made from A to Z, the order of the store, which lets the expected text
  // grow in the same loop.
  EXPECT_EQ(run_with_out([&](t_output &out) { return kw_export(env, {}, out); }).out, expected);
}

struct t_store_case {
  t_words args;
  int result;
  t_words after;    // the records, as records() shows them
  std::string msg;  // export: on standard error; unset: on its output
};

std::string refused(const std::string &word) {
  return "bash: export: `" + word + "': not a valid identifier\n";
}

// What a started program would be given, by the records: those with a value, unmarked.
t_words program_table(const t_words &records) {
  t_words table;
  for (const std::string &record : records) {
    // A record without an equals sign is a variable exported without a value, and a program is not
    // given those.
    if (record.find('=') == std::string::npos) continue;
    // Where the mark is missing, find gives npos and substr keeps the whole record.
    table.push_back(record.substr(0, record.find(" [inherited]")));
  }
  return table;
}

// Where a case's message goes: export writes it to standard error, unset to its output.
enum class t_message_on { error, output };

// Runs builtin on env: its result, the records and the table a program gets afterwards, the
// message where it goes and nothing on the other descriptor.
void expect_store_case(const t_store_case &c, t_env_store &env, t_message_on where,
                       const std::function<int(t_output &out)> &builtin) {
  env_to_strs(env);  // the table a program gets is built before the change
  const t_run run = run_with_out(builtin);
  EXPECT_EQ(run.result, c.result);
  EXPECT_EQ(records(env), c.after);
  // Asked a second time, after the change: a table kept from the first call and not renewed would
  // fail here.
  EXPECT_EQ(env_to_strs(env), program_table(c.after));
  EXPECT_EQ(where == t_message_on::error ? run.err : run.out, c.msg);
  EXPECT_EQ(where == t_message_on::error ? run.out : run.err, "");
}

// Starts from A and E inherited and V exported without a value.
class Export : public testing::TestWithParam<t_store_case> {};

TEST_P(Export, TakesOrRefusesEachWord) {
  const t_store_case &c = GetParam();
  t_env_store env = inherited({"A=x", "E="});
  create_value_by_key("V", std::nullopt, env);
  expect_store_case(c, env, t_message_on::error,
                    [&](t_output &out) { return kw_export(env, c.args, out); });
}

const t_words kUntouched = {"A=x [inherited]", "E= [inherited]", "V"};

// A name starts with a letter or underscore, goes on with letters, digits or underscores, and may
// be followed by one plus sign directly before the equals sign. The value begins after the first
// equals sign: N=1, then N+=2 gives 12, then N+==3 appends "=3" for 12=3. A word without an equals
// sign leaves an existing value alone. Inherited variables keep their mark when changed, and _9
// sorts after V by byte.
INSTANTIATE_TEST_SUITE_P(
    Words, Export,
    testing::Values(
        t_store_case{{"N=text"}, 0, {"A=x [inherited]", "E= [inherited]", "N=text", "V"}, ""},
        t_store_case{{"N="}, 0, {"A=x [inherited]", "E= [inherited]", "N=", "V"}, ""},
        t_store_case{{"N=a=b"}, 0, {"A=x [inherited]", "E= [inherited]", "N=a=b", "V"}, ""},
        t_store_case{{"N"}, 0, {"A=x [inherited]", "E= [inherited]", "N", "V"}, ""},
        t_store_case{{"_9"}, 0, {"A=x [inherited]", "E= [inherited]", "V", "_9"}, ""},
        t_store_case{{"A=new"}, 0, {"A=new [inherited]", "E= [inherited]", "V"}, ""},
        t_store_case{{"A"}, 0, kUntouched, ""}, t_store_case{{"V"}, 0, kUntouched, ""},
        t_store_case{{"V=now"}, 0, {"A=x [inherited]", "E= [inherited]", "V=now"}, ""},
        t_store_case{{"A+=y"}, 0, {"A=xy [inherited]", "E= [inherited]", "V"}, ""},
        t_store_case{{"E+=y"}, 0, {"A=x [inherited]", "E=y [inherited]", "V"}, ""},
        t_store_case{{"V+=y"}, 0, {"A=x [inherited]", "E= [inherited]", "V=y"}, ""},
        t_store_case{{"N+=y"}, 0, {"A=x [inherited]", "E= [inherited]", "N=y", "V"}, ""},
        t_store_case{{"A+="}, 0, kUntouched, ""},
        t_store_case{
            {"N=1", "N+=2", "N+==3"}, 0, {"A=x [inherited]", "E= [inherited]", "N=12=3", "V"}, ""},
        t_store_case{{"A+"}, 1, kUntouched, refused("A+")},
        t_store_case{{"=text"}, 1, kUntouched, refused("=text")},
        t_store_case{{"+=text"}, 1, kUntouched, refused("+=text")},
        t_store_case{{"1A=x"}, 1, kUntouched, refused("1A=x")},
        t_store_case{{"A-B=x"}, 1, kUntouched, refused("A-B=x")},
        t_store_case{{"A+B=x"}, 1, kUntouched, refused("A+B=x")},
        t_store_case{{"A++=x"}, 1, kUntouched, refused("A++=x")},
        t_store_case{{"A-B"}, 1, kUntouched, refused("A-B")},
        t_store_case{{"\xc3\xa9=x"}, 1, kUntouched, refused("\xc3\xa9=x")},
        t_store_case{{""}, 1, kUntouched, refused("")},
        // a refused word does not stop the words after it
        t_store_case{{"1A=x", "B=2", "-"},
                     1,
                     {"A=x [inherited]", "B=2", "E= [inherited]", "V"},
                     refused("1A=x") + refused("-")}));

// Starts from A, B, PATH, the impossible name 1X and two records named D, all inherited.
class Unset : public testing::TestWithParam<t_store_case> {};

TEST_P(Unset, RemovesAndReportsOnItsOutput) {
  const t_store_case &c = GetParam();
  t_env_store env = inherited({"A=1", "B=2", "PATH=/bin", "1X=y", "D=first", "D=second"});
  expect_store_case(c, env, t_message_on::output,
                    [&](t_output &out) { return unset(env, c.args, out); });
}

// The store order is by byte, so the digit of 1X comes before the letters. Of two records with the
// same name the one added later stands first, hence D=second before D=first.
const t_words kAll = {"1X=y [inherited]",     "A=1 [inherited]",     "B=2 [inherited]",
                      "D=second [inherited]", "D=first [inherited]", "PATH=/bin [inherited]"};

// One word removes one record: unsetting D takes D=second, the first of the two, and leaves
// D=first. A missing variable with a possible name is no error. A refused word makes the result 1
// but does not stop the words after it, so A still goes in the last case. The messages carry no
// newline and follow one another directly.
INSTANTIATE_TEST_SUITE_P(
    Words, Unset,
    testing::Values(t_store_case{{}, 0, kAll, ""},
                    t_store_case{{"A", "B"},
                                 0,
                                 {"1X=y [inherited]", "D=second [inherited]", "D=first [inherited]",
                                  "PATH=/bin [inherited]"},
                                 ""},
                    t_store_case{{"MISSING", "A+", "unset"}, 0, kAll, ""},
                    // a variable that exists goes, whatever its name
                    t_store_case{{"1X"},
                                 0,
                                 {"A=1 [inherited]", "B=2 [inherited]", "D=second [inherited]",
                                  "D=first [inherited]", "PATH=/bin [inherited]"},
                                 ""},
                    t_store_case{{"D"},
                                 0,
                                 {"1X=y [inherited]", "A=1 [inherited]", "B=2 [inherited]",
                                  "D=first [inherited]", "PATH=/bin [inherited]"},
                                 ""},
                    t_store_case{{"1A"}, 1, kAll, "bash: unset: `1A': not a valid identifier"},
                    t_store_case{{"1A", "A", "a-b", ""},
                                 1,
                                 {"1X=y [inherited]", "B=2 [inherited]", "D=second [inherited]",
                                  "D=first [inherited]", "PATH=/bin [inherited]"},
                                 "bash: unset: `1A': not a valid identifier"
                                 "bash: unset: `a-b': not a valid identifier"
                                 "bash: unset: `': not a valid identifier"}));

}  // namespace
