#include "input/source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "builtins/pwd.h"
#include "input/editor_library.h"
#include "input/invocation.h"
#include "input/paste.h"
#include "input/sources.h"
#include "libkwx/printf/kw_printf.h"
#include "output/output.h"

namespace {

std::unique_ptr<t_line_source> &source();
// Set once at start-up; read by the signal handlers.
volatile sig_atomic_t prompts = 1;
volatile sig_atomic_t editor_in_use = 0;

std::optional<std::string> kw_prompt();
void kw_show(const t_pasted_part &part);
std::unique_ptr<t_line_source> kw_person_source();
bool inside_editor_buffer();
int kw_open_script(std::string_view name);

}  // namespace

int kw_input_setup(const t_invocation &invocation) {
  switch (invocation.mode) {
    case t_mode::command_string:
      source() = kw_string_source(invocation.text);
      break;
    case t_mode::script_file: {
      const int fd = kw_open_script(invocation.text);
      if (fd < 0) return -fd;
      source() = kw_script_source(fd);
      break;
    }
    default:
      // Made at start-up, where a failed allocation ends the shell.
      kw_standard_input();
      source() = kw_person_source();
      return 0;
  }
  prompts = 0;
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
  return prompts != 0;
}

bool kw_input_uses_editor() {
  return editor_in_use != 0;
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
    kw_eprintf("vorn: malloc failed\n");
  }
  line.dropped = true;
  try {
    return reader.read_line(line.text, request);
  } catch (const std::bad_alloc &) {
    bool matched = false;
    reader.skip_line("", "", matched, request);
    std::string().swap(line.text);
    return t_read::interrupted;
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
  const std::optional<std::string> prompt = kw_prompt();
  if (!prompt) return std::nullopt;
  std::optional<t_command_line> line = read_after(*prompt);
  if (!line) kw_write_all(1, "exit\n");
  return line;
}

t_document_input t_person_source::documents() {
  static const volatile sig_atomic_t standard_descriptor = 0;
  return {kw_standard_input(), document_ends_, &standard_descriptor, true, pasted_};
}

void t_person_source::give_back() {
  kw_standard_input().give_back();
}

namespace {

// The current directory followed by "$ "; none after get_pwd failed. Without the memory for it
// the line is read after a bare "$ ", which needs none: a passing shortage must not end the shell.
std::optional<std::string> kw_prompt() {
  try {
    std::optional<std::string> pwd = get_pwd(2);
    if (!pwd) return std::nullopt;
    return *pwd + "$ ";
  } catch (const std::bad_alloc &) {
    kw_eprintf("vorn: malloc failed\n");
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
  if (inside_editor_buffer()) return kw_terminal_plain_source();
  if (const char *reason = kw_load_editor_library()) {
    kw_eprintf("vorn: cannot load the line editor: %s\n", reason);
    return kw_terminal_plain_source();
  }
  editor_in_use = 1;
  return kw_editor_source();
}

bool inside_editor_buffer() {
  const char *term = std::getenv("TERM");
  return term != nullptr && std::string_view(term) == "dumb" &&
         std::getenv("INSIDE_EMACS") != nullptr;
}

// The script's descriptor, or the status to end with (negated) after saying why it has none.
int kw_open_script(std::string_view name) {
  const std::string path(name);
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat status;
  if (fd != -1 && (fstat(fd, &status) != 0 || !S_ISDIR(status.st_mode))) return fd;
  // A directory opens, but its lines cannot be read.
  if (fd != -1) {
    close(fd);
    errno = EISDIR;
  }
  const int missing = errno == ENOENT;
  kw_eprintf("vorn: %s: %s\n", path.c_str(), std::strerror(errno));
  return missing ? -127 : -126;
}

}  // namespace
