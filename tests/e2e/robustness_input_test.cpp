#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "line_check.h"
#include "shell_session.h"

namespace vorn_e2e {
namespace {

using namespace std::string_literals;

// A script of oversized or odd input, with the files it must leave in the shell's directory.
struct t_sturdy_case {
  const char *name;
  std::string script;
  std::map<std::string, std::string> files;
  std::string err = "";
  int status = 0;
};

void PrintTo(const t_sturdy_case &c, std::ostream *out) {
  *out << c.name;
}

std::string repeated(const std::string &text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

const std::string kValue(100000, 'v');

class SturdyScript : public testing::TestWithParam<t_sturdy_case> {};

// A file is read in blocks and a pipe byte by byte: both must carry the whole input.
TEST_P(SturdyScript, RunsToTheEndWithEveryFileWritten) {
  const t_sturdy_case &c = GetParam();
  for (t_input_kind kind : {t_input_kind::file, t_input_kind::pipe}) {
    t_temp_dir place;
    const t_script_result result =
        run_script(c.script, kind, {environment_with({"V=" + kValue}), place.path()});
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.status, c.status);
    EXPECT_TRUE(result.out.ends_with("$ exit\n")) << result.out.substr(result.out.size() - 100);
    for (const auto &[name, content] : c.files) {
      const std::optional<std::string> written = file_text(place.path() / name);
      ASSERT_TRUE(written) << name;
      EXPECT_EQ(written->size(), content.size()) << name;
      EXPECT_TRUE(*written == content) << name << " differs";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SturdyScript,
    testing::Values(
        t_sturdy_case{
            "TwoHundredStages", "echo x" + repeated(" | cat", 200) + " > out\n", {{"out", "x\n"}}},
        t_sturdy_case{"TwoMegabyteWord",
                      "echo " + std::string(2 << 20, 'y') + " > out\n",
                      {{"out", std::string(2 << 20, 'y') + "\n"}}},
        t_sturdy_case{"ExpansionToFourMegabytes",
                      "echo \"" + repeated("$V", 40) + "\" > out\n",
                      {{"out", repeated(kValue, 40) + "\n"}}},
        t_sturdy_case{
            "AThousandRedirections", "echo x" + repeated(" > f", 1000) + "\n", {{"f", "x\n"}}},
        // A 0 byte ends no line and hides nothing after it.
        t_sturdy_case{
            "NulBytes", "echo a\0b > out\0\necho after >> out\n"s, {{"out", "ab\nafter\n"}}},
        // The line reader of the document keeps what it read past the delimiter, so the
        // document comes last.
        t_sturdy_case{"ThreeMegabyteDocumentLine",
                      "echo first > out\ncat << E >> out\n" + std::string(3 << 20, 'd') + "\nE\n",
                      {{"out", "first\n" + std::string(3 << 20, 'd') + "\n"}}},
        t_sturdy_case{"AHundredFailingLines",
                      repeated("cat < missing\nnosuch\n", 100) + "echo done > out\n",
                      {{"out", "done\n"}},
                      repeated("vorn: missing: No such file or directory\n"
                               "vorn: nosuch: command not found\n",
                               100),
                      127}),
    [](const testing::TestParamInfo<t_sturdy_case> &info) { return info.param.name; });

// Every document of a line is read and stored; the command reads the last one.
TEST(SturdySession, AHundredDocumentsInOneLine) {
  t_shell_session shell;
  constexpr int kDocuments = 100;
  std::string line = "cat";
  for (int i = 0; i < kDocuments; ++i) line += " << E" + std::to_string(i);
  shell.type(line + " > out\n");
  shell.wait_for("\n");
  for (int i = 0; i < kDocuments; ++i) {
    shell.wait_for("> ");
    shell.type("body " + std::to_string(i) + "\n");
    shell.wait_for("\n");
    shell.wait_for("> ");
    // Built by appending: GCC 12 at -O3 warns falsely about "E" + std::string.
    std::string delimiter = "E";
    delimiter += std::to_string(i);
    shell.type(delimiter + "\n");
    shell.wait_for("\n");
  }
  shell.wait_for_prompt();
  EXPECT_EQ(file_text(shell.directory() / "out"), "body " + std::to_string(kDocuments - 1) + "\n");
  EXPECT_EQ(shell.error_output(), "");
}

// With no descriptor left for the copy it takes of a pipe, the shell reads its input a byte at
// a time: a program started from a line still reads exactly what follows that line.
TEST(SturdyInput, WithoutDescriptorsAProgramReadsWhatFollowsItsLine) {
  t_temp_dir place;
  const std::string prompt = place.path().string() + "$ ";
  t_script_shell shell(t_input_kind::pipe,
                       {.directory = place.path(), .limits = {{RLIMIT_NOFILE, 4}}});
  shell.feed("head -n 1\nfor head\n");
  // head has read its line once it shows it; what comes next is the shell's.
  shell.wait_for_output("for head\n");
  shell.feed("echo after\n");
  const t_script_result result = shell.finish();
  EXPECT_EQ(result.out,
            prompt + "head -n 1\nfor head\n" + prompt + "echo after\nafter\n" + prompt + "exit\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
}

// A socket is there but cannot be opened as a file, also by root.
class UnopenableFile : public testing::TestWithParam<t_line_case> {};

void bind_socket(const std::filesystem::path &path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.string().size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, path.c_str());
  EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
  close(fd);
}

TEST_P(UnopenableFile, IsRefusedWithItsMessage) {
  t_shell_session shell;
  bind_socket(shell.directory() / "sock");
  expect_line(shell, GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Lines, UnopenableFile,
    testing::Values(t_line_case{"cat < sock", "", "vorn: sock: No such file or directory\n", 1},
                    t_line_case{"echo x > sock", "", "vorn: sock: Permission denied\n", 1},
                    t_line_case{"echo x >> sock > out",
                                "",
                                "vorn: sock: Permission denied\n",
                                1,
                                {{"out", std::nullopt}}}));

}  // namespace
}  // namespace vorn_e2e
