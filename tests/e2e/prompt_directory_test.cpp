// The directory in the prompt: one that disappears or has no name the system can give does not
// end the shell, and one whose name holds control characters cannot drive the terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "line_check.h"
#include "shell_session.h"

namespace vorn_e2e {
namespace {

const std::string kErrorGetcwd = "Error getcwd\n";

// The current directory removed from outside while the shell waits at its prompt: the message
// comes once, the prompt keeps the directory, pwd says so, and cd .. leads out.
TEST(RemovedDirectory, TheShellGoesOnAndCdLeadsOut) {
  t_temp_dir place;
  std::filesystem::create_directory(place.path() / "gone");
  t_shell_session shell({.directory = place.path() / "gone"});
  const std::string old_prompt = shell.prompt();
  std::filesystem::remove(place.path() / "gone");

  EXPECT_EQ(shell.type_line("echo still here"), "still here\n");
  EXPECT_EQ(shell.error_output(), kErrorGetcwd);
  EXPECT_EQ(shell.prompt(), old_prompt);
  EXPECT_EQ(shell.type_line("echo again"), "again\n");
  EXPECT_EQ(shell.type_line("pwd"), kErrorGetcwd);
  EXPECT_EQ(shell.error_output(), kErrorGetcwd) << "told once, not at every prompt";

  // A relative word other than .. is looked for in the removed directory, not from the root.
  EXPECT_EQ(shell.type_line("cd usr"), kErrorGetcwd);
  EXPECT_EQ(shell.error_output(), kErrorGetcwd + "No such file or directory\n");

  shell.follow_directory(place.path());
  EXPECT_EQ(shell.type_line("cd .."), "");
  EXPECT_EQ(shell.type_line("pwd"), place.path().string() + "\n");
  EXPECT_EQ(shell.error_output(), kErrorGetcwd + "No such file or directory\n");

  // Lost again after the move: told again.
  std::filesystem::create_directory(place.path() / "again");
  shell.follow_directory(place.path() / "again");
  EXPECT_EQ(shell.type_line("cd again"), "");
  std::filesystem::remove(place.path() / "again");
  EXPECT_EQ(shell.type_line("echo x"), "x\n");
  EXPECT_EQ(shell.error_output(), kErrorGetcwd + "No such file or directory\n" + kErrorGetcwd);
  shell.press_ctrl_d();
  EXPECT_EQ(shell.wait_exit(), 0);
}

// A directory whose path is longer than the system's limit, made and removed one name at a
// time (a path that long cannot be handed to the system whole). Its names are the 201 bytes or
// more of name(level); a file the shell writes into the deepest one is removed with it.
class t_deep_directory {
 public:
  explicit t_deep_directory(const std::filesystem::path &base) : path_(base) {
    levels_.emplace_back(open(base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    for (int level = 0; level < kLevels; ++level) {
      if (mkdirat(levels_.back(), name(level).c_str(), 0755) != 0) break;
      levels_.push_back(
          openat(levels_.back(), name(level).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
      path_ /= name(level);
    }
  }
  t_deep_directory(const t_deep_directory &) = delete;
  t_deep_directory &operator=(const t_deep_directory &) = delete;
  ~t_deep_directory() {
    if (made()) unlinkat(levels_.back(), kFileName, 0);
    for (std::size_t level = levels_.size() - 1; level > 0; --level)
      unlinkat(levels_[level - 1], name(static_cast<int>(level) - 1).c_str(), AT_REMOVEDIR);
    for (int fd : levels_)
      if (fd >= 0) close(fd);
  }

  static constexpr int kLevels = 21;  // over 4096 bytes
  static constexpr const char *kFileName = "here";
  static std::string name(int level) { return std::string(200, 'd') + std::to_string(level); }

  bool made() const { return static_cast<int>(levels_.size()) == kLevels + 1; }
  const std::filesystem::path &path() const { return path_; }
  // What the file named kFileName in the deepest directory holds, if it is there.
  std::optional<std::string> file_text() const {
    const int fd = made() ? openat(levels_.back(), kFileName, O_RDONLY | O_CLOEXEC) : -1;
    if (fd == -1) return std::nullopt;
    std::string text(4096, '\0');
    const ssize_t got = read(fd, text.data(), text.size());
    close(fd);
    if (got < 0) return std::nullopt;
    text.resize(static_cast<std::size_t>(got));
    return text;
  }

 private:
  std::filesystem::path path_;
  std::vector<int> levels_;
};

struct t_deep_case {
  const char *name;
  std::optional<std::string> pwd;  // PWD in the environment, "@" standing for the deep path
  bool names_it;                   // whether that PWD names the shell's directory
};

void PrintTo(const t_deep_case &c, std::ostream *os) {
  *os << c.name;
}

class DeepDirectory : public testing::TestWithParam<t_deep_case> {};

// The prompt shows PWD when it names the directory, else "."; the message comes once; cd ..
// reaches a directory the system names again, and the prompt follows.
TEST_P(DeepDirectory, StartsTheShellWithAPromptAndCdLeadsOut) {
  const t_deep_case &c = GetParam();
  t_temp_dir place;
  const t_deep_directory deep(place.path());
  ASSERT_TRUE(deep.made());
  ASSERT_GT(deep.path().string().size(), 4096U);
  t_shell_options options;
  options.directory = deep.path();
  std::string pwd = c.pwd.value_or("");
  if (const std::size_t at = pwd.find('@'); at != std::string::npos)
    pwd.replace(at, 1, deep.path().string());
  if (c.pwd) options.environment = environment_with({"PWD=" + pwd});
  options.prompts = false;
  // Wide enough that the editor shows the long prompt whole.
  options.columns = 10000;
  t_shell_session shell(options);
  const std::string shown = c.names_it ? pwd : ".";
  shell.follow_directory(shown);
  shell.wait_for_prompt();
  EXPECT_EQ(shell.output(), shown + "$ ");
  EXPECT_EQ(shell.error_output(), kErrorGetcwd);

  EXPECT_EQ(shell.type_line("pwd"), kErrorGetcwd);
  EXPECT_EQ(shell.type_line("echo x"), "x\n");
  EXPECT_EQ(shell.error_output(), kErrorGetcwd) << "told once, not at every prompt";

  shell.follow_directory(deep.path().parent_path());
  EXPECT_EQ(shell.type_line("cd .."), "");
  EXPECT_EQ(shell.type_line("pwd"), deep.path().parent_path().string() + "\n");
  EXPECT_EQ(shell.error_output(), kErrorGetcwd);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, DeepDirectory,
    testing::Values(t_deep_case{"PwdNamesIt", "@", true},
                    t_deep_case{"PwdNamesItAnotherWay", "/./@/../" + std::string(200, 'd') + "20",
                                true},
                    t_deep_case{"PwdElsewhere", "/", false},
                    t_deep_case{"PwdMissing", "/nonexistent/dir", false},
                    t_deep_case{"PwdRelative", ".", false},
                    t_deep_case{"NoPwd", std::nullopt, false}),
    [](const testing::TestParamInfo<t_deep_case> &info) { return info.param.name; });

// From a directory the system still names, cd takes a relative path past the system's limit
// for a whole path as other paths: the directory is entered, and the prompt shows it, as it does
// one it cannot be told the name of at start. Only pwd cannot say it, and the prompt tells so once.
TEST(DeepDirectory, CdTakesARelativePathPastTheLimit) {
  t_temp_dir place;
  const t_deep_directory deep(place.path());
  ASSERT_TRUE(deep.made());
  constexpr int kHalf = t_deep_directory::kLevels / 2;
  std::filesystem::path start = place.path();
  std::string word;
  for (int level = 0; level < t_deep_directory::kLevels; ++level) {
    if (level < kHalf)
      start /= t_deep_directory::name(level);
    else
      word += (word.empty() ? "" : "/") + t_deep_directory::name(level);
  }
  ASSERT_GT(start.string().size(), 2000U);
  ASSERT_GT(word.size(), 2000U);
  t_shell_options options;
  options.directory = start;
  options.columns = 10000;
  t_shell_session shell(options);
  const std::string refused = "No such file or directory\n";

  // One that is not there is refused as any other.
  EXPECT_EQ(shell.type_line("cd " + word + "/nosuch"), "");
  EXPECT_EQ(shell.error_output(), refused);

  shell.follow_directory(deep.path());
  EXPECT_EQ(shell.type_line("cd " + word), "");
  EXPECT_EQ(shell.error_output(), refused + kErrorGetcwd);
  EXPECT_EQ(shell.type_line("echo in > " + std::string(t_deep_directory::kFileName)), "");
  EXPECT_EQ(deep.file_text(), "in\n");
  EXPECT_EQ(shell.type_line("pwd"), kErrorGetcwd);

  shell.follow_directory(deep.path().parent_path());
  EXPECT_EQ(shell.type_line("cd .."), "");
  EXPECT_EQ(shell.type_line("pwd"), deep.path().parent_path().string() + "\n");
  EXPECT_EQ(shell.error_output(), refused + kErrorGetcwd);
}

// Control characters of the directory's name are shown in caret notation, every other byte as it
// is; pwd still prints the real bytes.
TEST(ControlCharacters, AreShownVisiblyInThePrompt) {
  t_temp_dir place;
  const std::string name =
      "t\x1b]0;title\x07\x1b[2J\x01\x02\t\x7f"
      "\xc3\xa9nd";
  const std::string visible = "t^[]0;title^G^[[2J^A^B^I^?\xc3\xa9nd";
  std::filesystem::create_directory(place.path() / name);
  t_shell_options options;
  options.directory = place.path() / name;
  options.prompts = false;
  t_shell_session shell(options);
  shell.follow_directory(place.path() / visible);
  shell.wait_for_prompt();
  EXPECT_EQ(shell.output(), (place.path() / visible).string() + "$ ");
  EXPECT_EQ(shell.type_line("pwd"), (place.path() / name).string() + "\n");
  EXPECT_EQ(shell.error_output(), "");
}

}  // namespace
}  // namespace vorn_e2e
