#include "directory/directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <utility>

#include "output/output.h"
#include "utils/unique_fd.h"

namespace {

// What the shell knew of its directory the last time it could be had.
struct t_known_directory {
  std::optional<std::string> path;
  bool loss_told = false;
  // Read by a built-in, with no wait for a program since: the prompt after the line shows it as
  // it is, as it would read the same a moment later.
  bool fresh = false;
};

t_known_directory &known();
std::optional<std::string> kw_getcwd();
std::string kw_inherited_directory();
bool kw_names_current_directory(std::string_view path);

}  // namespace

std::optional<std::string> get_pwd(int fd) {
  t_output errors(fd);
  return get_pwd(errors);
}

std::optional<std::string> get_pwd(t_output &errors) {
  std::optional<std::string> directory = kw_getcwd();
  if (directory)
    known().fresh = true;
  else
    errors << "Error getcwd\n";
  return directory;
}

std::string get_pwd_or_last_known(int fd) {
  t_known_directory &last = known();
  if (std::exchange(last.fresh, false)) return *last.path;
  if (std::optional<std::string> directory = kw_getcwd()) return *directory;
  if (!last.loss_told) {
    kw_write_all(fd, "Error getcwd\n");
    last.loss_told = true;
  }
  if (!last.path) last.path = kw_inherited_directory();
  return *last.path;
}

void kw_directory_changed() {
  t_known_directory &last = known();
  last.loss_told = false;
  last.fresh = false;
}

void kw_directory_entered_as(std::string path) {
  known().path = kw_names_current_directory(path) ? std::move(path) : std::string(".");
}

void kw_directory_aged() {
  known().fresh = false;
}

namespace {

t_known_directory &known() {
  static t_known_directory directory;
  return directory;
}

std::optional<std::string> kw_getcwd() {
  char buffer[4096];
  if (getcwd(buffer, sizeof buffer) == nullptr) return std::nullopt;
  t_known_directory &last = known();
  last.path = buffer;
  last.loss_told = false;
  return last.path;
}

// Taken only when the directory could never be had: the first time, that is at start.
std::string kw_inherited_directory() {
  const char *inherited = std::getenv("PWD");
  if (inherited != nullptr && kw_names_current_directory(inherited)) return inherited;
  return ".";
}

// Opened one name at a time, so that a path longer than the system takes whole is looked at too.
bool kw_names_current_directory(std::string_view path) {
  if (!path.starts_with('/')) return false;
  t_unique_fd at(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  for (std::size_t start = path.find_first_not_of('/'); at && start != std::string_view::npos;
       start = path.find_first_not_of('/')) {
    path.remove_prefix(start);
    const std::string name(path.substr(0, path.find('/')));
    path.remove_prefix(name.size());
    at.reset(openat(at.get(), name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  }
  struct stat named;
  struct stat current;
  return at && fstat(at.get(), &named) == 0 && stat(".", &current) == 0 &&
         named.st_dev == current.st_dev && named.st_ino == current.st_ino;
}

}  // namespace
