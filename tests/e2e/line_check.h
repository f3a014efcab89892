// One line typed at the prompt, with everything it must leave behind: what it prints, the
// whole standard error of the session, the status and the files in the shell's directory.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "shell_session.h"

namespace vorn_e2e {

struct t_line_case {
  std::string line;
  std::string out;  // printed between the line and the next prompt
  std::string err;  // standard error of the whole session
  int status;       // what $? gives afterwards
  // Files relative to the shell's directory and their contents; none: the file must not exist.
  std::map<std::string, std::optional<std::string>> files = {};
  // Lines typed first, each printing nothing.
  std::vector<std::string> before = {};
};

inline void PrintTo(const t_line_case &c, std::ostream *os) {
  *os << testing::PrintToString(c.line);
}

inline std::optional<std::string> file_text(const std::filesystem::path &path) {
  if (!std::filesystem::exists(path)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline void expect_line(t_shell_session &shell, const t_line_case &c) {
  for (const std::string &line : c.before) EXPECT_EQ(shell.type_line(line), "") << line;
  EXPECT_EQ(shell.type_line(c.line), c.out);
  EXPECT_EQ(shell.error_output(), c.err);
  for (const auto &[name, content] : c.files)
    EXPECT_EQ(file_text(shell.directory() / name), content) << name;
  EXPECT_EQ(shell.type_line("echo $?"), std::to_string(c.status) + "\n");
}

}  // namespace vorn_e2e
