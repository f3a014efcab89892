#include "redirection/heredoc.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

#include "env/env_fill.h"
#include "libkwx/gnl/get_next_line.h"
#include "libkwx/printf/kw_printf.h"
#include "utils/input.h"
#include "utils/output.h"

namespace {

// Holds a duplicate of standard input in the here-document descriptor while a document is
// read, so that Ctrl-C can close it without closing standard input.
class t_heredoc_reading {
 public:
  t_heredoc_reading() { *kw_get_heredoc() = fcntl(0, F_DUPFD_CLOEXEC, 0); }
  t_heredoc_reading(const t_heredoc_reading &) = delete;
  t_heredoc_reading &operator=(const t_heredoc_reading &) = delete;
  // The descriptor is taken back before it is closed, so a Ctrl-C arriving meanwhile finds
  // nothing to close; after a Ctrl-C the handler has closed it already.
  ~t_heredoc_reading() {
    const int fd = __atomic_exchange_n(kw_get_heredoc(), -1, __ATOMIC_SEQ_CST);
    if (fd != -1) close(fd);
  }
  bool interrupted() const { return *kw_get_heredoc() == -1; }
};

// The in-memory file a document is kept in, rather than a pipe: a body of any size is stored
// without the shell waiting for a reader. Closed unless handed on.
class t_document_file {
 public:
  t_document_file() : fd_(memfd_create("heredoc", MFD_CLOEXEC)) {}
  t_document_file(const t_document_file &) = delete;
  t_document_file &operator=(const t_document_file &) = delete;
  ~t_document_file() {
    if (fd_ != -1) close(fd_);
  }
  bool made() const { return fd_ != -1; }
  // Writes body and hands on the descriptor, rewound to the start; -2 when that fails.
  int store(const std::string &body);

 private:
  int fd_;
};

std::optional<std::string> kw_read_body(const t_data &data, const std::string &stop);
std::string kw_without_newline(char *line);

}  // namespace

volatile sig_atomic_t *kw_get_heredoc() {
  static volatile sig_atomic_t heredoc_fd = -1;
  return &heredoc_fd;
}

int kw_heredoc(const t_data &data, const std::string &stop) {
  // Made before anything is read: a document that could not be kept is never asked for.
  t_document_file file;
  if (!file.made()) return -2;
  const std::optional<std::string> body = kw_read_body(data, stop);
  kw_input_after_document();
  if (!body) return -2;
  return file.store(*body);
}

namespace {

// The expanded lines up to the delimiter or the end of input; none after a Ctrl-C.
std::optional<std::string> kw_read_body(const t_data &data, const std::string &stop) {
  const t_heredoc_reading reading;
  std::string body;
  while (true) {
    kw_printf("> ");
    // Fetched anew for every read: the Ctrl-C handler may have closed it.
    char *const raw = get_next_line(*kw_get_heredoc());
    if (raw == nullptr) {
      if (reading.interrupted()) return std::nullopt;
      return body;
    }
    const std::string line = kw_without_newline(raw);
    // Compared before expansion: a line that only expands to the delimiter does not end it.
    if (line == stop) return body;
    body += kw_env_filler(data, line);
    body += '\n';
  }
}

// Takes over a line of the line reader; a last line that ended without "\n" keeps all of
// its characters.
std::string kw_without_newline(char *line) {
  const std::unique_ptr<char, decltype(&std::free)> owned(line, &std::free);
  std::string text(line);
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

int t_document_file::store(const std::string &body) {
  if (!kw_write_all(fd_, body) || lseek(fd_, 0, SEEK_SET) == -1) return -2;
  return std::exchange(fd_, -1);
}

}  // namespace
