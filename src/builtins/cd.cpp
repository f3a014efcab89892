#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "builtins/builtins.h"
#include "directory/directory.h"
#include "output/output.h"

namespace {

bool is_direct(std::string_view path);
int make_move(std::string_view path, t_output &out);
int change_to(const std::string &path);
bool enter(const std::string &path);
int refuse();

constexpr std::string_view kNoSuchDirectory = "No such file or directory\n";

}  // namespace

int move_folder(std::span<const std::string> args, t_output &out) {
  if (args.empty()) {
    kw_write_all(2, kNoSuchDirectory);
    return 1;
  }
  if (args.size() > 1) {
    kw_write_all(2, "cd: too many argument\n");
    return 1;
  }
  if (is_direct(args[0])) return change_to(args[0]);
  return make_move(args[0], out);
}

namespace {

// An absolute path, or ".", ".." and the empty word, which chdir takes as they are.
bool is_direct(std::string_view path) {
  return path.starts_with('/') || std::string_view("..").starts_with(path);
}

// Every other path is taken from the current directory. When that has no name (removed, or
// its path too long) get_pwd has said so, and the path is taken from it as it is: the system
// still resolves it there, while the word tried from the root would land somewhere unasked for.
int make_move(std::string_view path, t_output &out) {
  std::optional<std::string> full = get_pwd(out);
  if (!full) return change_to(std::string(path));
  full->push_back('/');
  full->append(path);
  if (enter(*full)) return 0;
  // A path too long for the system to take whole: the word is taken from the current directory,
  // where it still resolves, and the path it was taken for is what the shell knows.
  if (errno != ENAMETOOLONG || !enter(std::string(path))) return refuse();
  kw_directory_entered_as(*full);
  return 0;
}

int change_to(const std::string &path) {
  return enter(path) ? 0 : refuse();
}

bool enter(const std::string &path) {
  if (chdir(path.c_str()) != 0) return false;
  kw_directory_changed();
  return true;
}

int refuse() {
  kw_write_all(2, kNoSuchDirectory);
  return 1;
}

}  // namespace
