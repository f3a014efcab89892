#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "line_check.h"
#include "shell_session.h"

namespace vorn_e2e {
namespace {

// A=5000 bytes, B=100000 bytes: a document or an output larger than the file-size limit below,
// and one larger than a pipe holds at first.
std::vector<std::string> large_values() {
  return environment_with({"A=" + std::string(5000, 'a'), "B=" + std::string(100000, 'b')});
}

const std::vector<t_resource_limit> kFileSize4096 = {{RLIMIT_FSIZE, 4096}};

// Body lines of $B beyond the largest pipe the system gives, then the lines of tail: a document
// that only a file can keep.
std::vector<std::string> beyond_a_pipe(std::vector<std::string> tail) {
  const std::size_t largest =
      std::stoul(file_text("/proc/sys/fs/pipe-max-size").value_or("1048576"));
  std::vector<std::string> body(largest / 100000 + 1, "$B");
  body.insert(body.end(), tail.begin(), tail.end());
  return body;
}
// Three descriptors beside the standard ones: a file, the duplicate a document is read through,
// and none left for the file that would keep it.
const std::vector<t_resource_limit> kFiveDescriptors = {{RLIMIT_NOFILE, 5}};

// A line with a document that cannot be kept, the body typed after it and what is left behind.
struct t_lost_document_case {
  const char *name;
  std::vector<t_resource_limit> limits;
  std::string line;
  std::vector<std::string> body;  // the last one is the delimiter
  std::string err;
  std::map<std::string, std::optional<std::string>> files;
};

void PrintTo(const t_lost_document_case &c, std::ostream *os) {
  *os << c.name;
}

class LostDocument : public testing::TestWithParam<t_lost_document_case> {};

// The reason is given, the line fails, and no line of the body runs as a command.
TEST_P(LostDocument, SaysWhyAndDropsTheLine) {
  const t_lost_document_case &c = GetParam();
  t_shell_options options;
  options.environment = large_values();
  options.limits = c.limits;
  t_shell_session shell(options);
  EXPECT_EQ(shell.type_line("echo kept > f"), "");
  shell.type(c.line + "\n");
  shell.wait_for(c.line + "\r\n");
  for (const std::string &line : c.body) {
    shell.wait_for("> ");
    shell.type(line + "\n");
    shell.wait_for(line + "\r\n");
  }
  EXPECT_EQ(shell.wait_for_prompt(), shell.prompt());
  EXPECT_EQ(shell.error_output(), c.err);
  EXPECT_EQ(shell.type_line("echo $?"), "1\n");
  EXPECT_FALSE(std::filesystem::exists(shell.directory() / "body-ran"));
  for (const auto &[name, content] : c.files)
    EXPECT_EQ(file_text(shell.directory() / name), content) << name;
  EXPECT_EQ(shell.type_line("echo still reading"), "still reading\n");
}

INSTANTIATE_TEST_SUITE_P(
    Limits, LostDocument,
    testing::Values(t_lost_document_case{"NoDescriptorForItsFile",
                                         kFiveDescriptors,
                                         "cat < f << EOF",
                                         {"touch body-ran", "EOF"},
                                         "vorn: memfd_create: Too many open files\n",
                                         {}},
                    t_lost_document_case{"NoRoomInItsFile",
                                         kFileSize4096,
                                         "cat << EOF",
                                         beyond_a_pipe({"touch body-ran", "EOF"}),
                                         "vorn: write: File too large\n",
                                         {}},
                    // Redirections are performed in order: a file before the document has been
                    // emptied, one after it is never touched.
                    t_lost_document_case{"RedirectionsBeforeAndAfter",
                                         kFileSize4096,
                                         "cat > before << EOF > f",
                                         beyond_a_pipe({"EOF"}),
                                         "vorn: write: File too large\n",
                                         {{"before", ""}, {"f", "kept\n"}}}),
    [](const testing::TestParamInfo<t_lost_document_case> &info) { return info.param.name; });

// A document that fits a pipe is handed on in one, which no limit on file size cuts, also one
// for which the pipe must be raised.
struct t_small_document_case {
  std::string line;
  std::vector<std::string> body;  // the last one is the delimiter
  std::string out;
};

void PrintTo(const t_small_document_case &c, std::ostream *os) {
  *os << testing::PrintToString(c.line) << " with " << c.body.size() << " lines";
}

class DocumentUnderFileSizeLimit : public testing::TestWithParam<t_small_document_case> {};

TEST_P(DocumentUnderFileSizeLimit, IsHandedOnWhole) {
  const t_small_document_case &c = GetParam();
  t_shell_options options;
  options.environment = large_values();
  options.limits = {{RLIMIT_FSIZE, 1024}};
  t_shell_session shell(options);
  shell.type(c.line + "\n");
  shell.wait_for(c.line + "\r\n");
  for (std::size_t i = 0; i + 1 < c.body.size(); ++i) {
    shell.wait_for("> ");
    shell.type(c.body[i] + "\n");
    shell.wait_for(c.body[i] + "\r\n");
  }
  shell.wait_for("> ");
  EXPECT_EQ(shell.type_line(c.body.back()), c.out);
  EXPECT_EQ(shell.type_line("echo $?"), "0\n");
  EXPECT_EQ(shell.error_output(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Lines, DocumentUnderFileSizeLimit,
    testing::Values(t_small_document_case{"cat << EOF",
                                          {std::string(3000, 'x'), "EOF"},
                                          std::string(3000, 'x') + "\n"},
                    t_small_document_case{"cat << EOF | wc -c", {"$A", "$B", "EOF"}, "105002\n"},
                    t_small_document_case{
                        "cat << EOF | wc -c", {"$B", "$B", "$B", "$B", "$B", "EOF"}, "500005\n"}));

// What a built-in hands to the next command is no file: the limit on file size does not cut it.
class PipeUnderFileSizeLimit : public testing::TestWithParam<t_line_case> {};

TEST_P(PipeUnderFileSizeLimit, CarriesTheWholeOutput) {
  t_shell_options options;
  options.environment = large_values();
  options.limits = kFileSize4096;
  t_shell_session shell(options);
  expect_line(shell, GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Lines, PipeUnderFileSizeLimit,
    testing::Values(t_line_case{"echo \"$A\" | wc -c", "5001\n", "", 0},
                    // More than a pipe holds at first.
                    t_line_case{"echo \"$B\" | wc -c", "100001\n", "", 0},
                    t_line_case{"echo \"$B\" \"$B\" \"$B\" | wc -c", "300003\n", "", 0},
                    t_line_case{"echo \"$A\" | cat | wc -c", "5001\n", "", 0},
                    t_line_case{"export | cat | grep -c declare", "4\n", "", 0},
                    // A file the user asked for is still limited: the program writing it meets
                    // the limit's signal.
                    t_line_case{
                        "echo \"$A\" | cat > f", "", "", 130, {{"f", std::string(4096, 'a')}}}));

}  // namespace
}  // namespace vorn_e2e
