// What redirections should do in an empty private directory, with names that hold no "/" and
// here-documents read from an input that has already ended; and what is found there afterwards.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "line_rules.h"

namespace fuzz {

struct t_redirected {
  bool failed = false;
  std::string message;
  std::optional<std::string> input;  // the file read, or "<<" for a here-document
  std::optional<std::string> output;
};

// A name that open can create in the working directory.
inline bool creatable(const std::string &name) {
  return !name.empty() && name != "." && name != ".." && name.size() <= 255;
}

// The redirections of a piece's words, performed left to right up to the first failure;
// files holds the names made so far and gains those made here.
inline t_redirected redirect(const std::vector<std::string> &words, std::set<std::string> &files) {
  t_redirected outcome;
  for (const rules::t_redirection &redirection : rules::redirections(words)) {
    const std::string &op = redirection.op;
    const std::string &target = redirection.target;
    std::optional<std::string> refusal;
    if (op == "<" && (target == "." || target == ".."))
      refusal = "Permission denied";
    else if (op == "<" && files.count(target) == 0)
      refusal = "No such file or directory";
    else if ((op == ">" || op == ">>") && !creatable(target))
      refusal = "Permission denied";
    if (refusal) {
      outcome.failed = true;
      outcome.message = "vorn: " + target + ": " + *refusal + "\n";
      return outcome;
    }
    if (op == "<<") {
      outcome.input = "<<";
    } else if (op == "<") {
      outcome.input = target;
    } else {
      files.insert(target);
      outcome.output = target;
    }
  }
  return outcome;
}

inline std::set<std::string> files_in(const t_sandbox &sandbox) {
  std::set<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(sandbox.path()))
    names.insert(entry.path().filename());
  return names;
}

// fd is a descriptor of the file name in the sandbox (any descriptor above 2 for a
// here-document), or nothing when there is no name.
inline bool holds(int fd, const std::optional<std::string> &name, const t_sandbox &sandbox) {
  if (!name) return fd == -1;
  struct stat of_fd, of_name;
  if (fd <= 2 || fstat(fd, &of_fd) != 0) return false;
  if (*name == "<<") return true;
  return stat((sandbox.path() / *name).c_str(), &of_name) == 0 && of_fd.st_ino == of_name.st_ino;
}

inline int lowest_free_descriptor() {
  const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  close(fd);
  return fd;
}

// Here-documents find their input ended at once, and their "> " prompts go nowhere.
inline void quiet_standard_input_and_output() {
  const int null = open("/dev/null", O_RDWR);
  dup2(null, 0);
  dup2(null, 1);
  close(null);
}

}  // namespace fuzz
