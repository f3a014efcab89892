#include "redirection/heredoc.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <new>
#include <optional>
#include <string_view>
#include <utility>

#include "env/env_fill.h"
#include "utils/input.h"
#include "utils/output.h"

namespace {

t_line_documents &line_documents();

// Holds a duplicate of standard input in the here-document descriptor while a document is
// read, so that Ctrl-C can close it without closing standard input. However the reading ends,
// returned or thrown out of, the document has been taken to its end unless Ctrl-C ended it.
class t_heredoc_reading {
 public:
  t_heredoc_reading() { *kw_get_heredoc() = fcntl(0, F_DUPFD_CLOEXEC, 0); }
  t_heredoc_reading(const t_heredoc_reading &) = delete;
  t_heredoc_reading &operator=(const t_heredoc_reading &) = delete;
  // The descriptor is taken back before it is closed, so a Ctrl-C arriving meanwhile finds
  // nothing to close; after a Ctrl-C the handler has closed it already.
  ~t_heredoc_reading() {
    const int fd = __atomic_exchange_n(kw_get_heredoc(), -1, __ATOMIC_SEQ_CST);
    if (fd == -1) {
      line_documents().interrupted = true;
      return;
    }
    close(fd);
    ++line_documents().taken;
  }
  bool interrupted() const { return *kw_get_heredoc() == -1; }
};

// The in-memory file a document is kept in, rather than a pipe: a body of any size is stored
// without the shell waiting for a reader. Lines go in as they are read, written in large
// pieces. Closed unless handed on.
class t_document_file {
 public:
  t_document_file() : fd_(memfd_create("heredoc", MFD_CLOEXEC)), lost_(fd_ == -1) {}
  t_document_file(const t_document_file &) = delete;
  t_document_file &operator=(const t_document_file &) = delete;
  ~t_document_file() {
    if (fd_ != -1) close(fd_);
  }
  // Adds line and "\n"; once a write failed, nothing more is kept.
  void add_line(std::string_view line);
  // Hands on the descriptor, rewound to the start; kHeredocLost when the document was not kept.
  int store();

 private:
  void flush();

  static constexpr std::size_t kPiece = 64 * 1024;
  int fd_;
  bool lost_;
  std::string pending_;
};

bool kw_read_body(const t_data &data, const std::string &stop, t_document_file &file);
bool kw_throw_away_body(const std::string &stop, std::optional<std::string_view> partial);
t_line_request kw_document_request();
void kw_prompt_line();

}  // namespace

volatile sig_atomic_t *kw_get_heredoc() {
  static volatile sig_atomic_t heredoc_fd = -1;
  return &heredoc_fd;
}

int kw_heredoc(const t_data &data, const std::string &stop) {
  const t_heredoc_reading reading;
  // Without a descriptor for Ctrl-C to close, nothing is read: the reading ends at once.
  if (reading.interrupted()) return kHeredocInterrupted;
  t_document_file file;
  if (!kw_read_body(data, stop, file)) return kHeredocInterrupted;
  return file.store();
}

bool kw_heredoc_thrown_away(const std::string &stop) {
  const t_heredoc_reading reading;
  return !reading.interrupted() && kw_throw_away_body(stop, std::nullopt);
}

void kw_heredoc_new_line() {
  line_documents() = {};
}

void kw_heredoc_line_interrupted() {
  line_documents().interrupted = true;
}

const t_line_documents &kw_line_documents() {
  return line_documents();
}

namespace {

t_line_documents &line_documents() {
  static t_line_documents documents;
  return documents;
}

// Adds the expanded lines up to the delimiter or the end of input to file; false after a
// Ctrl-C. A failed allocation is passed on once the rest of the document is read.
bool kw_read_body(const t_data &data, const std::string &stop, t_document_file &file) {
  std::string line;
  while (true) {
    kw_prompt_line();
    line.clear();
    t_read got;
    try {
      got = kw_standard_input().read_line(line, kw_document_request());
    } catch (const std::bad_alloc &) {
      kw_throw_away_body(stop, line);
      throw;
    }
    if (got == t_read::interrupted) return false;
    if (got == t_read::end && line.empty()) return true;
    // Compared before expansion: a line that only expands to the delimiter does not end it.
    if (line == stop) return true;
    try {
      file.add_line(kw_env_filler(data, line));
    } catch (const std::bad_alloc &) {
      kw_throw_away_body(stop, std::nullopt);
      throw;
    }
  }
}

// Reads the rest of the document, allocating nothing, and keeps none of it; partial is the
// start of a line whose reading was cut short. False after a Ctrl-C.
bool kw_throw_away_body(const std::string &stop, std::optional<std::string_view> partial) {
  t_input_reader &input = kw_standard_input();
  bool matched = false;
  t_read got = t_read::line;
  if (partial) got = input.skip_line(*partial, stop, matched, kw_document_request());
  while (got == t_read::line && !matched) {
    kw_prompt_line();
    got = input.skip_line("", stop, matched, kw_document_request());
  }
  return got != t_read::interrupted;
}

// Read through the here-document descriptor, which Ctrl-C takes away. At a terminal a "\r"
// ends a line too: lines typed ahead while the line editor had the terminal arrive with it.
t_line_request kw_document_request() {
  return {kw_input_uses_editor() ? t_line_ends::newline_or_return : t_line_ends::newline,
          kw_get_heredoc(), nullptr};
}

// One write a line: a long document is shown as many prompts.
void kw_prompt_line() {
  kw_write_all(1, "> ");
}

void t_document_file::add_line(std::string_view line) {
  if (lost_) return;
  pending_.append(line) += '\n';
  if (pending_.size() >= kPiece) flush();
}

int t_document_file::store() {
  if (!lost_) flush();
  if (lost_ || lseek(fd_, 0, SEEK_SET) == -1) return kHeredocLost;
  return std::exchange(fd_, -1);
}

void t_document_file::flush() {
  if (!kw_write_all(fd_, pending_)) lost_ = true;
  pending_.clear();
}

}  // namespace
