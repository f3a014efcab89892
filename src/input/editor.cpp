// Standard input at a terminal: command lines through the line editor, with a history in memory
// and completion.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "completion/completion.h"
#include "input/editor_library.h"
#include "input/paste.h"
#include "input/sources.h"
#include "libkwx/printf/kw_printf.h"
#include "utils/signal_mask.h"

namespace {

// What a terminal sends around a paste once the editor has asked for it.
constexpr char kPasteStart[] = "\\e[200~";
constexpr char kPasteEndKeys[] = "\\e[201~";
constexpr std::string_view kPasteEnd = "\x1b[201~";

// Reached by the signal handlers: made before main, so before any of them is installed.
t_pasted_lines pasted;
// While a paste is read: the drops counted when it began, after which it is given up.
std::optional<sig_atomic_t> paste_open_at;

int read_typed_ahead_first(FILE *stream);
int read_pasted_key(int fd);
int kw_paste(int count, int key);
int kw_ignore_key(int count, int key);
int kw_accept_line(int count, int key);
void let_go(UNDO_LIST *changes);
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
};

}  // namespace

std::unique_ptr<t_line_source> kw_editor_source() {
  return std::make_unique<t_editor_source>();
}

void kw_input_drop_pasted() {
  pasted.drop();
}

namespace {

t_editor_source::t_editor_source() : t_person_source(&pasted) {
  const t_editor_library &editor = kw_editor_library();
  // Lines typed ahead that a here-document read took in with its own go to the editor first.
  *editor.rl_getc_function = read_typed_ahead_first;
  // The editor's own paste would hold every pasted line in one line; here each runs as typed.
  editor.rl_bind_keyseq_in_map(kPasteStart, kw_paste, *editor.emacs_standard_keymap);
  editor.rl_bind_keyseq_in_map(kPasteStart, kw_paste, *editor.vi_insertion_keymap);
  // The end of a paste given up at Ctrl-C may still come: alone it is nothing.
  editor.rl_bind_keyseq_in_map(kPasteEndKeys, kw_ignore_key, *editor.emacs_standard_keymap);
  editor.rl_bind_keyseq_in_map(kPasteEndKeys, kw_ignore_key, *editor.vi_insertion_keymap);
  for (Keymap keymap :
       {*editor.emacs_standard_keymap, *editor.vi_insertion_keymap, *editor.vi_movement_keymap}) {
    editor.rl_bind_keyseq_in_map("\\r", kw_accept_line, keymap);
    editor.rl_bind_keyseq_in_map("\\n", kw_accept_line, keymap);
  }
  *editor.rl_pre_input_hook = kw_use_pasted_part;
  kw_completion_setup();
}

// A line that meets a failed allocation is dropped, and held once more for its documents; one
// that cannot be held at all is forgotten, and the next one read.
std::optional<t_command_line> t_editor_source::read_after(const std::string &prompt) {
  take_foreground_back();
  const t_editor_library &editor = kw_editor_library();
  // The editor hears of a resized window only while it reads: one resized while a program ran
  // is read now. Before the first line it has no stream yet, and reads the size as it starts.
  if (*editor.rl_instream != nullptr) editor.rl_reset_screen_size();
  while (true) {
    const std::unique_ptr<char, decltype(&std::free)> line(editor.readline(prompt.c_str()),
                                                           &std::free);
    if (!line) return std::nullopt;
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
  if (paste_open_at) return read_pasted_key(fileno(stream));
  return kw_editor_library().rl_getc(stream);
}

// A key of the paste being read, or EOF once Ctrl-C or Ctrl-\ gave it up: the editor's own read
// runs the shell's handlers and waits on, for a paste whose end the terminal may have thrown
// away. Signals are held up to the wait, which lets them in; the read itself is let interrupted,
// since the terminal's flush at Ctrl-C can take away the key the wait saw.
int read_pasted_key(int fd) {
  const t_editor_library &editor = kw_editor_library();
  while (true) {
    bool ready = false;
    {
      const t_held_signals held(t_held_signals::t_all{});
      if (editor.rl_pending_signal() == 0 && pasted.drops() == *paste_open_at) {
        pollfd input{fd, POLLIN, 0};
        const int polled = ppoll(&input, 1, nullptr, &held.saved());
        if (polled < 0 && errno != EINTR) return EOF;
        ready = polled > 0;
      }
    }
    int key = EOF;
    if (ready && editor.rl_pending_signal() == 0) {
      unsigned char byte = 0;
      const ssize_t got = read(fd, &byte, 1);
      if (got == 0 || (got < 0 && errno != EINTR)) return EOF;
      if (got == 1) key = byte;
    }
    // The editor's handler, then the shell's: Ctrl-C and Ctrl-\ count a drop.
    editor.rl_check_signals();
    const bool given_up = pasted.drops() != *paste_open_at;
    if (!given_up && key != EOF) return key;
    // A key read as the drop came was typed after the paste: it is the line's.
    if (key != EOF) editor.rl_stuff_char(key);
    if (given_up) return EOF;
  }
}

// The key sequence that starts a paste: the paste is read to its end and held, and its first
// part goes into the line. A paste given up is forgotten whole.
int kw_paste(int, int) {
  const sig_atomic_t drops = pasted.drops();
  std::string text;
  paste_open_at = drops;
  const bool kept = kw_read_paste(text);
  paste_open_at.reset();
  if (pasted.drops() != drops) return 0;
  if (!kept) {
    kw_eprintf("vorn: malloc failed\n");
    return 0;
  }
  pasted.hold(std::move(text), drops);
  kw_use_pasted_part();
  return 0;
}

int kw_ignore_key(int, int) {
  return 0;
}

// Enter. The editor then looks for the line's changes in every line of the history, to forget
// them where they are kept, which makes each line cost more as the history grows. Only a line
// recalled from the history can be kept there: those of a new line are let go here, at once.
int kw_accept_line(int count, int key) {
  const t_editor_library &editor = kw_editor_library();
  const int done = editor.rl_newline(count, key);
  if (editor.where_history() == *editor.history_length) {
    let_go(*editor.rl_undo_list);
    *editor.rl_undo_list = nullptr;
  }
  return done;
}

void let_go(UNDO_LIST *changes) {
  while (changes != nullptr) {
    UNDO_LIST *next = changes->next;
    std::free(changes->text);
    std::free(changes);
    changes = next;
  }
}

// Reads keys up to the sequence that ends a paste (or the end of input, or a drop), adding the
// others to text. False when text could not hold them all: the rest is read all the same, so that
// no pasted key is taken for one typed.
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
