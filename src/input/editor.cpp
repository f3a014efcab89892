// Standard input at a terminal: command lines through the line editor, with a history in memory
// and completion.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "completion/completion.h"
#include "input/editor_library.h"
#include "input/paste.h"
#include "input/sources.h"
#include "input/terminal.h"
#include "libkwx/printf/kw_printf.h"
#include "utils/signal_mask.h"

namespace {

// What a terminal sends around a paste once the editor has asked for it.
constexpr char kPasteStart[] = "\\e[200~";
constexpr std::string_view kPasteEnd = "\x1b[201~";

// Reached by the signal handlers: made before main, so before any of them is installed.
t_pasted_lines pasted;

int read_typed_ahead_first(FILE *stream);
int kw_read_key(int fd);
ssize_t kw_read_at_once(int fd, unsigned char &key);
void kw_pass_on_late_key();
int kw_paste(int count, int key);
bool kw_read_paste(std::string &text);
int kw_use_pasted_part();

class t_editor_source final : public t_person_source {
 public:
  t_editor_source();

 private:
  std::optional<t_command_line> read_after(const std::string &prompt) override;
  void take_foreground_back();

  // The shell never leaves its process group.
  const pid_t group_ = getpgrp();
  // Whether the shell's group had the terminal's foreground when it last looked.
  bool held_foreground_ = false;
  t_terminal_modes modes_;
};

}  // namespace

std::unique_ptr<t_line_source> kw_editor_source() {
  return std::make_unique<t_editor_source>();
}

void kw_input_drop_pasted() {
  pasted.drop();
}

namespace {

// A "\r" ends a document line too: lines typed ahead while the editor had the terminal arrive
// with it.
t_editor_source::t_editor_source() : t_person_source(t_line_ends::newline_or_return, &pasted) {
  const t_editor_library &editor = kw_editor_library();
  // Lines typed ahead that a here-document read took in with its own go to the editor first.
  *editor.rl_getc_function = read_typed_ahead_first;
  // The editor's own paste would hold every pasted line in one line; here each runs as typed.
  editor.rl_bind_keyseq_in_map(kPasteStart, kw_paste, *editor.emacs_standard_keymap);
  editor.rl_bind_keyseq_in_map(kPasteStart, kw_paste, *editor.vi_insertion_keymap);
  *editor.rl_pre_input_hook = kw_use_pasted_part;
  kw_completion_setup();
}

// A line that meets a failed allocation is dropped, and held once more for its documents; one
// that cannot be held at all is forgotten, and the next one read.
std::optional<t_command_line> t_editor_source::read_after(const std::string &prompt) {
  take_foreground_back();
  modes_.put_back();
  const t_editor_library &editor = kw_editor_library();
  while (true) {
    const std::unique_ptr<char, decltype(&std::free)> line(editor.readline(prompt.c_str()),
                                                           &std::free);
    if (!line) return std::nullopt;
    kw_pass_on_late_key();
    // The editor has put back the modes it found.
    modes_.save();
    // Only the history in memory: no file is read or written.
    if (*line != '\0') editor.add_history(line.get());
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

// A program that made another process group the terminal's foreground leaves the shell in the
// background, where every read of the terminal fails: the shell takes it back, as long as it
// held it last time. SIGTTOU, which a background group gets for that, is held off meanwhile.
void t_editor_source::take_foreground_back() {
  const pid_t foreground = tcgetpgrp(0);
  if (foreground == group_) {
    held_foreground_ = true;
    return;
  }
  if (foreground == -1 || !held_foreground_) return;
  const t_held_signals held({SIGTTOU});
  held_foreground_ = tcsetpgrp(0, group_) == 0;
}

int read_typed_ahead_first(FILE *stream) {
  if (const std::optional<unsigned char> byte = kw_standard_input().take_byte()) return *byte;
  return kw_read_key(fileno(stream));
}

// The editor's own read looks for a signal it caught, then waits for a key: one caught in between
// waits for the next key. Here the look and the read, which never waits, are done with the
// signals held, and only the wait lets them through.
int kw_read_key(int fd) {
  const t_editor_library &editor = kw_editor_library();
  while (true) {
    if (editor.rl_pending_signal() != 0) editor.rl_check_signals();
    const t_held_signals held({SIGINT, SIGQUIT, SIGWINCH, SIGTERM, SIGHUP, SIGALRM});
    if (editor.rl_pending_signal() != 0) continue;
    unsigned char key = 0;
    const ssize_t got = kw_read_at_once(fd, key);
    if (got == 1) return key;
    if (got == 0 || (errno != EAGAIN && errno != EINTR)) return EOF;
    pollfd ready{fd, POLLIN, 0};
    if (ppoll(&ready, 1, nullptr, &held.saved()) == -1 && errno != EINTR) return EOF;
  }
}

// Non-blocking for this read only: the terminal's descriptor is shared with the shell's writes
// and with its parent.
ssize_t kw_read_at_once(int fd, unsigned char &key) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags == -1 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) == -1) return -1;
  const ssize_t got = read(fd, &key, 1);
  const int error = errno;
  fcntl(fd, F_SETFL, flags);
  errno = error;
  return got;
}

// A key pressed just after Enter that the editor caught but did not see to before it returned
// belongs to the line read, as one pressed a moment later.
void kw_pass_on_late_key() {
  const t_editor_library &editor = kw_editor_library();
  const int num = editor.rl_pending_signal();
  if (num != SIGINT && num != SIGQUIT) return;
  // Not echoed: the terminal may have echoed it already, the editor having given it back its modes.
  *editor._rl_caught_signal = 0;
  raise(num);
}

// The key sequence that starts a paste: the paste is read to its end and held, and its first
// part goes into the line.
int kw_paste(int, int) {
  std::string text;
  if (!kw_read_paste(text)) {
    kw_eprintf("vorn: malloc failed\n");
    return 0;
  }
  pasted.hold(std::move(text));
  kw_use_pasted_part();
  return 0;
}

// Reads keys up to the sequence that ends a paste (or the end of input), adding the others to
// text. False when text could not hold them all: the rest is read all the same, so that no
// pasted key is taken for one typed.
bool kw_read_paste(std::string &text) {
  bool kept = true;
  std::size_t matched = 0;
  while (matched < kPasteEnd.size()) {
    const int key = kw_editor_library().rl_read_key();
    if (key < 0) return kept;
    // Only the sequence's first key is an escape, so a key that breaks it can only start it anew.
    matched = key == kPasteEnd[matched] ? matched + 1 : key == kPasteEnd[0] ? 1 : 0;
    if (!kept) continue;
    try {
      text += static_cast<char>(key);
    } catch (const std::bad_alloc &) {
      kept = false;
    }
  }
  if (kept) text.resize(text.size() - kPasteEnd.size());
  return kept;
}

// Before the first key of a line, and at a paste: the next pasted part goes into the line. A
// whole line is accepted by Enter as the next key, which the editor reads before any typed one;
// the last part, if no line end follows it, is left to be finished. Shown at once: the editor
// shows a line as it takes its keys.
int kw_use_pasted_part() {
  pasted.take([](const t_pasted_part &part) {
    const t_editor_library &editor = kw_editor_library();
    editor.rl_insert_text(part.text.data());
    editor.rl_redisplay();
    if (part.whole) editor.rl_execute_next('\n');
  });
  return 0;
}

}  // namespace
