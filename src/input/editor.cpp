// Standard input at a terminal: command lines through the line editor, with a history in memory
// and completion.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
// clang-format off: Readline's headers use FILE without including <cstdio>.
#include <readline/history.h>
#include <readline/readline.h>
// clang-format on

#include "completion/completion.h"
#include "input/sources.h"
#include "libkwx/printf/kw_printf.h"

namespace {

int read_typed_ahead_first(FILE *stream);

class t_editor_source final : public t_person_source {
 public:
  t_editor_source();

 private:
  std::optional<t_command_line> read_after(const std::string &prompt) override;
};

}  // namespace

std::unique_ptr<t_line_source> kw_editor_source() {
  return std::make_unique<t_editor_source>();
}

namespace {

// A "\r" ends a document line too: lines typed ahead while the editor had the terminal arrive
// with it.
t_editor_source::t_editor_source() : t_person_source(t_line_ends::newline_or_return) {
  // Lines typed ahead that a here-document read took in with its own go to the editor first.
  rl_getc_function = read_typed_ahead_first;
  kw_completion_setup();
}

// A line that meets a failed allocation is dropped, and held once more for its documents; one
// that cannot be held at all is forgotten, and the next one read.
std::optional<t_command_line> t_editor_source::read_after(const std::string &prompt) {
  while (true) {
    const std::unique_ptr<char, decltype(&std::free)> line(readline(prompt.c_str()), &std::free);
    if (!line) return std::nullopt;
    // Only the history in memory: no file is read or written.
    if (*line != '\0') add_history(line.get());
    try {
      return t_command_line{line.get()};
    } catch (const std::bad_alloc &) {
      kw_eprintf("vorn: malloc failed\n");
    }
    try {
      return t_command_line{line.get(), true};
    } catch (const std::bad_alloc &) {
    }
  }
}

int read_typed_ahead_first(FILE *stream) {
  if (const std::optional<unsigned char> byte = kw_standard_input().take_byte()) return *byte;
  return rl_getc(stream);
}

}  // namespace
