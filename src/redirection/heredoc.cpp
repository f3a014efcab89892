#include "redirection/heredoc.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
#include <string_view>
#include <utility>

#include "data/data.h"
#include "data/line_run.h"
#include "expand/env_fill.h"
#include "input/source.h"
#include "output/message.h"
#include "output/output.h"
#include "signals/keys.h"
#include "utils/pipe_room.h"
#include "utils/unique_fd.h"

namespace {

t_line_documents &line_documents();
t_reading_fd &terminal_document();

// Reads a document from where the line came from. A person's at a terminal is read through a
// duplicate of standard input, which Ctrl-C takes away from the reading without closing standard
// input; off a terminal a key drops the line through the input's drop watch instead, with all
// its documents. The keys that came before or while it is read are seen to as it starts and
// ends: what they do depends on it. However the reading ends, returned or thrown out of, the
// document has been taken to its end unless Ctrl-C at a terminal ended it. Without a descriptor
// to spare, the document is read from standard input itself, so that it can still be thrown
// away; Ctrl-C then cannot end it.
class t_heredoc_reading {
 public:
  t_heredoc_reading()
      : input_(kw_input().documents()),
        duplicated_(needs_duplicate() ? fcntl(0, F_DUPFD_CLOEXEC, 0) : -1) {
    kw_see_to_keys();
    terminal_document() = duplicated_ ? t_reading_fd(duplicated_.get()) : t_reading_fd::none();
    if (input_.drop != nullptr) input_.drop->watch();
  }
  t_heredoc_reading(const t_heredoc_reading &) = delete;
  t_heredoc_reading &operator=(const t_heredoc_reading &) = delete;
  ~t_heredoc_reading() {
    kw_see_to_keys();
    if (input_.drop != nullptr) input_.drop->stop();
    const bool ended = interrupted();
    terminal_document() = t_reading_fd::none();
    if (ended)
      line_documents().interrupted = true;
    else
      ++line_documents().taken;
  }
  // False when no descriptor was to be had for a person's document: it cannot be kept.
  bool readable() const { return !needs_duplicate() || duplicated_; }
  bool interrupted() const { return duplicated_ && terminal_document().is_taken_away(); }
  // A signal off a terminal dropped the line.
  bool signal_dropped() const { return input_.drop != nullptr && input_.drop->dropped(); }
  const t_document_input &input() const { return input_; }
  t_line_request request() const { return {descriptor(), input_.drop}; }
  // What is thrown away is read to its end whatever signal comes off a terminal: the line is
  // dropped already.
  t_line_request skip_request() const { return {descriptor(), nullptr}; }
  // One write a line: a long document is shown as many prompts.
  void prompt_line() const {
    if (input_.from_person) kw_write_all(1, "> ");
  }

 private:
  bool needs_duplicate() const { return input_.from_person && input_.drop == nullptr; }
  const t_reading_fd *descriptor() const {
    return duplicated_ ? &terminal_document() : input_.descriptor;
  }

  const t_document_input input_;
  const t_unique_fd duplicated_;
};

// Where a document is kept while it is read: gathered in memory as long as it could still fit
// a pipe whole, which no limit on file size cuts; beyond that, in an in-memory file, written in
// large pieces as lines come. Either way a body of any size is stored in bounded memory without
// the shell waiting for a reader. Once a call on it failed, nothing more is kept, and that call
// and its reason are what store() reports.
class t_document_file {
 public:
  t_document_file() = default;
  t_document_file(const t_document_file &) = delete;
  t_document_file &operator=(const t_document_file &) = delete;
  // Adds line and "\n".
  void add_line(std::string_view line);
  // Hands on a descriptor to read the document from its start; lost, after saying why, when the
  // document was not kept.
  t_opened store(t_data &data);

 private:
  bool in_file() const { return static_cast<bool>(file_); }
  t_unique_fd in_pipe() const;
  void move_to_file();
  void flush();
  void lose(const char *call);
  bool lost() const { return failed_call_ != nullptr; }

  static constexpr std::size_t kPiece = 64 * 1024;
  t_unique_fd file_;
  const char *failed_call_ = nullptr;
  int error_ = 0;
  std::string pending_;
};

bool kw_read_body(const t_data &data, const std::string &stop, const t_heredoc_reading &reading,
                  t_document_file &file);
bool kw_throw_away_body(std::string_view stop, std::optional<std::string_view> partial,
                        const t_heredoc_reading &reading);
t_opened kw_document_lost(t_data &data, const char *call, int error);

}  // namespace

bool kw_reads_terminal_document() {
  return terminal_document().has_fd();
}

bool kw_end_terminal_document() {
  if (!terminal_document().has_fd()) return false;
  terminal_document().take_away();
  return true;
}

t_opened kw_heredoc(t_data &data, const std::string &stop) {
  const t_heredoc_reading reading;
  if (!reading.readable()) {
    t_opened lost = kw_document_lost(data, "dup", errno);
    kw_throw_away_body(stop, std::nullopt, reading);
    return lost;
  }
  t_document_file file;
  if (!kw_read_body(data, stop, reading, file)) return t_opened::failed(t_opening::interrupted);
  return file.store(data);
}

bool kw_heredoc_thrown_away(std::string_view stop) {
  const t_heredoc_reading reading;
  return !reading.interrupted() && kw_throw_away_body(stop, std::nullopt, reading);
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
  return kw_line_run().documents;
}

t_reading_fd &terminal_document() {
  return kw_line_run().terminal_document;
}

// Adds the expanded lines up to the delimiter or the end of input to file; false after a
// Ctrl-C, or after a signal off a terminal once the rest of the document is thrown away. A
// failed allocation is passed on once the rest of the document is read.
bool kw_read_body(const t_data &data, const std::string &stop, const t_heredoc_reading &reading,
                  t_document_file &file) {
  std::string line;
  while (true) {
    reading.prompt_line();
    line.clear();
    t_read got;
    try {
      got = reading.input().read_line(line, reading.request());
    } catch (const std::bad_alloc &) {
      kw_throw_away_body(stop, line, reading);
      throw;
    }
    if (got == t_read::interrupted) {
      if (reading.signal_dropped()) kw_throw_away_body(stop, line, reading);
      return false;
    }
    if (got == t_read::end && line.empty()) return true;
    // Compared before expansion: a line that only expands to the delimiter does not end it.
    if (line == stop) return true;
    try {
      file.add_line(kw_env_filler(data, line));
    } catch (const std::bad_alloc &) {
      kw_throw_away_body(stop, std::nullopt, reading);
      throw;
    }
  }
}

// Reads the rest of the document, allocating nothing, and keeps none of it; partial is the
// start of a line whose reading was cut short. False after a Ctrl-C.
bool kw_throw_away_body(std::string_view stop, std::optional<std::string_view> partial,
                        const t_heredoc_reading &reading) {
  const t_document_input &input = reading.input();
  bool matched = false;
  t_read got = t_read::line;
  if (partial) got = input.skip_line(*partial, stop, matched, reading.skip_request());
  while (got == t_read::line && !matched) {
    reading.prompt_line();
    got = input.skip_line("", stop, matched, reading.skip_request());
  }
  return got != t_read::interrupted;
}

// A document that cannot be kept fails its line: its command and the rest of the line are dropped.
t_opened kw_document_lost(t_data &data, const char *call, int error) {
  kw_error_message("vorn: ", call, ": ", std::strerror(error), "\n");
  data.exit_code = 1;
  return t_opened::failed(t_opening::lost);
}

void t_document_file::add_line(std::string_view line) {
  if (lost()) return;
  pending_.append(line) += '\n';
  if (in_file() && pending_.size() >= kPiece)
    flush();
  else if (!in_file() && pending_.size() > PIPE_BUF && pending_.size() > kw_largest_pipe())
    move_to_file();
}

// A pipe that cannot be had, or not raised to the body's size, leaves the file to keep it.
t_opened t_document_file::store(t_data &data) {
  if (!lost() && !in_file()) {
    if (t_unique_fd read_end = in_pipe()) return {t_opening::opened, std::move(read_end)};
    move_to_file();
  }
  if (!lost()) flush();
  if (!lost() && lseek(file_.get(), 0, SEEK_SET) == -1) lose("lseek");
  if (lost()) return kw_document_lost(data, failed_call_, error_);
  return {t_opening::opened, std::move(file_)};
}

// The read end of a pipe holding the whole body, or nothing.
t_unique_fd t_document_file::in_pipe() const {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) == -1) return t_unique_fd();
  t_unique_fd read_end(ends[0]);
  const t_unique_fd write_end(ends[1]);
  if (!kw_fits_in_pipe(write_end.get(), pending_.size()) ||
      !kw_write_all(write_end.get(), pending_))
    return t_unique_fd();
  return read_end;
}

void t_document_file::move_to_file() {
  file_.reset(memfd_create("heredoc", MFD_CLOEXEC));
  if (!file_) return lose("memfd_create");
  flush();
}

void t_document_file::flush() {
  if (!kw_write_all(file_.get(), pending_)) lose("write");
  pending_.clear();
}

void t_document_file::lose(const char *call) {
  failed_call_ = call;
  error_ = errno;
}

}  // namespace
