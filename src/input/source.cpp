#include "input/source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "directory/directory.h"
#include "editor/editor_library.h"
#include "input/invocation.h"
#include "input/paste.h"
#include "input/sources.h"
#include "output/message.h"
#include "output/output.h"
#include "utils/unique_fd.h"

namespace {

std::unique_ptr<t_line_source> &source();
// Set once at start-up.
bool prompts = true;
bool editor_in_use = false;
bool at_terminal = false;

std::string kw_prompt();
void kw_show(const t_pasted_part &part);
std::unique_ptr<t_line_source> kw_person_source();
bool inside_editor_buffer();
t_unique_fd kw_open_script(std::string_view name, int &status);
bool kw_is_program(int fd);
void kw_make_blocking(int fd);

}  // namespace

int kw_input_setup(const t_invocation &invocation) {
  switch (invocation.mode) {
    case t_mode::command_string:
      source() = kw_string_source(invocation.text);
      break;
    case t_mode::script_file: {
      int status = 0;
      t_unique_fd script = kw_open_script(invocation.text, status);
      if (!script) return status;
      source() = kw_script_source(std::move(script));
      break;
    }
    default:
      kw_make_blocking(0);
      // Made at start-up, where a failed allocation ends the shell.
      kw_standard_input();
      source() = kw_person_source();
      return 0;
  }
  prompts = false;
  return 0;
}

void kw_input_setup() {
  // Only a script file can fail to be had.
  static_cast<void>(kw_input_setup(t_invocation{}));
}

t_line_source &kw_input() {
  if (!source()) kw_input_setup();
  return *source();
}

bool kw_input_prompts() {
  return prompts;
}

bool kw_input_uses_editor() {
  return editor_in_use;
}

bool kw_input_at_terminal() {
  return at_terminal;
}

t_input_reader &kw_standard_input() {
  static t_input_reader input(0);
  return input;
}

t_read kw_read_command_line(t_input_reader &reader, const t_line_request &request,
                            t_command_line &line) {
  try {
    return reader.read_line(line.text, request);
  } catch (const std::bad_alloc &) {
    kw_error_message("vorn: malloc failed\n");
  }
  line.dropped = true;
  try {
    return reader.read_line(line.text, request);
  } catch (const std::bad_alloc &) {
    bool matched = false;
    const t_read got = reader.skip_line("", "", matched, request);
    std::string().swap(line.text);
    line.lost = true;
    return got;
  }
}

t_read t_document_input::read_line(std::string &line, const t_line_request &request) const {
  bool whole = false;
  if (pasted != nullptr)
    pasted->take([&line, &whole](const t_pasted_part &part) {
      line.append(part.text);
      whole = part.whole;
      kw_show(part);
    });
  return whole ? t_read::line : reader.read_line(line, request);
}

// A line that goes on in what is typed matches when text starts with what came before.
t_read t_document_input::skip_line(std::string_view kept_part, std::string_view text, bool &matched,
                                   const t_line_request &request) const {
  std::optional<t_pasted_part> taken;
  if (pasted != nullptr)
    pasted->take([&taken](const t_pasted_part &part) {
      taken = part;
      kw_show(part);
    });
  if (!taken) return reader.skip_line(kept_part, text, matched, request);
  const std::size_t before = kept_part.size() + taken->text.size();
  const bool starts =
      text.starts_with(kept_part) && text.substr(kept_part.size()).starts_with(taken->text);
  if (taken->whole) {
    matched = starts && text.size() == before;
    return t_read::line;
  }
  const t_read got = reader.skip_line("", starts ? text.substr(before) : text, matched, request);
  matched = matched && starts;
  return got;
}

std::optional<t_command_line> t_person_source::command_line() {
  std::optional<t_command_line> line = read_after(kw_prompt());
  if (!line) kw_write_all(1, "exit\n");
  return line;
}

t_document_input t_person_source::documents() {
  static const t_reading_fd standard_descriptor(0);
  return {kw_standard_input(), &standard_descriptor, true, pasted_, document_drop_};
}

void t_person_source::give_back() {
  kw_standard_input().give_back();
}

namespace {

// The current directory followed by "$ ", its control characters shown in caret notation so
// that a directory's name cannot drive the terminal. A directory that cannot be had does not end
// the shell: the last one known stands in. Without the memory for it the line is read after a
// bare "$ ", which needs none: a passing shortage must not end the shell.
std::string kw_prompt() {
  try {
    std::string prompt;
    for (const char c : get_pwd_or_last_known(2)) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20 || byte == 0x7f) {
        prompt += '^';
        prompt += static_cast<char>(byte ^ 0x40);
      } else {
        prompt += c;
      }
    }
    return prompt + "$ ";
  } catch (const std::bad_alloc &) {
    kw_error_message("vorn: malloc failed\n");
    return std::string("$ ");
  }
}

// The terminal showed nothing of a paste: its part of a document line is shown after the "> ".
void kw_show(const t_pasted_part &part) {
  char newline = '\n';
  iovec pieces[] = {{const_cast<char *>(part.text.data()), part.text.size()},
                    {&newline, part.whole ? 1U : 0U}};
  kw_write_all(1, pieces);
}

std::unique_ptr<t_line_source> &source() {
  static std::unique_ptr<t_line_source> chosen;
  return chosen;
}

// The line editor only for a terminal: a script's bytes are data, and there is nobody to recall
// a history. A login shell must let its user in even without it. An editor's shell buffer is a
// dumb terminal that edits the line itself and sends it whole: a Tab in it is text.
std::unique_ptr<t_line_source> kw_person_source() {
  if (isatty(0) != 1) return kw_plain_source();
  at_terminal = true;
  if (inside_editor_buffer()) return kw_terminal_plain_source();
  if (const char *reason = kw_load_editor_library()) {
    kw_error_message("vorn: cannot load the line editor: ", reason, "\n");
    return kw_terminal_plain_source();
  }
  editor_in_use = true;
  return kw_editor_source();
}

bool inside_editor_buffer() {
  const char *term = std::getenv("TERM");
  return term != nullptr && std::string_view(term) == "dumb" &&
         std::getenv("INSIDE_EMACS") != nullptr;
}

// The script's descriptor; none, with the status to end with, after saying why it has none.
t_unique_fd kw_open_script(std::string_view name, int &status) {
  const std::string path(name);
  t_unique_fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat file;
  if (fd && fstat(fd.get(), &file) == 0 && S_ISDIR(file.st_mode)) {
    // A directory opens, but its lines cannot be read.
    fd.reset();
    errno = EISDIR;
  }
  if (fd && kw_is_program(fd.get())) {
    kw_error_message("vorn: ", path, ": cannot execute binary file\n");
    status = 126;
    return {};
  }
  if (fd) return fd;
  status = errno == ENOENT ? 127 : 126;
  kw_error_message("vorn: ", path, ": ", std::strerror(errno), "\n");
  return {};
}

// A program, not a script: a 0 byte in the first line, or in the first block where no line
// ends. Only a file that can be read without taking its bytes is looked into.
bool kw_is_program(int fd) {
  char block[4096];
  const ssize_t got = pread(fd, block, sizeof block, 0);
  if (got <= 0) return false;
  const std::string_view start(block, static_cast<std::size_t>(got));
  const std::string_view first_line = start.substr(0, start.find_first_of("\n\r"));
  return first_line.find('\0') != std::string_view::npos;
}

// A standard input left non-blocking by the parent would make its programs fail their reads.
void kw_make_blocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags != -1 && (flags & O_NONBLOCK) != 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

}  // namespace
