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
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "completion/completion.h"
#include "editor/editor_library.h"
#include "input/paste.h"
#include "input/sources.h"
#include "input/terminal.h"
#include "output/message.h"
#include "output/output.h"
#include "utils/signal_mask.h"

namespace {

// What a terminal sends around a paste once the editor has asked for it.
constexpr char kPasteStart[] = "\\e[200~";
constexpr char kPasteEndKeys[] = "\\e[201~";
constexpr std::string_view kPasteEnd = "\x1b[201~";

// Reached by the signal handlers: made before main, so before any of them is installed.
t_pasted_lines pasted;
// The key that cleared the line, to be seen to before the next key is read.
volatile sig_atomic_t line_cleared_by = 0;
// While a paste is read: the drops counted when it began, after which it is given up.
std::optional<sig_atomic_t> paste_open_at;

int read_typed_ahead_first(FILE *stream);
// Reads of the terminal never wait while it lives, unless an outer one made them so already.
// The terminal's descriptor is shared with the shell's writes and with its parent, so it is
// never left so: a paste holds one for all of its keys, a key read alone one for itself.
class t_reads_at_once {
 public:
  explicit t_reads_at_once(int fd);
  t_reads_at_once(const t_reads_at_once &) = delete;
  t_reads_at_once &operator=(const t_reads_at_once &) = delete;
  ~t_reads_at_once();

 private:
  static inline int held_ = 0;
  const int fd_;
  int flags_;
};

int kw_read_key(int fd);
bool kw_key_signalled();
void kw_pass_on_late_key();
void kw_clear_line(int num);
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

void kw_input_clear_line(int num) {
  line_cleared_by = num;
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
  modes_.put_back();
  const t_editor_library &editor = kw_editor_library();
  // The editor hears of a resized window only while it reads: one resized while a program ran
  // is read now. Before the first line it has no stream yet, and reads the size as it starts.
  if (*editor.rl_instream != nullptr) editor.rl_reset_screen_size();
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
      kw_error_message("vorn: malloc failed\n");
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
// waits for the next key, and in a paste the wait goes on for an end the terminal's flush at
// Ctrl-C may have thrown away. Here the look and the read, which never waits, are done with the
// signals held, and only the wait lets them through. EOF once Ctrl-C or Ctrl-\ gave up the paste
// being read. A key read in a paste while either is held back goes with the paste: the terminal
// signals just before it throws away what is unread, so such a key was read before that, and is
// the paste's, unless it came in the moment between holding the signals and the read.
int kw_read_key(int fd) {
  const t_editor_library &editor = kw_editor_library();
  while (true) {
    // The editor's handler, then the shell's: Ctrl-C and Ctrl-\ count a drop.
    if (editor.rl_pending_signal() != 0) editor.rl_check_signals();
    if (const int num = __atomic_exchange_n(&line_cleared_by, 0, __ATOMIC_SEQ_CST); num != 0)
      kw_clear_line(num);
    if (paste_open_at && pasted.drops() != *paste_open_at) return EOF;
    const t_held_signals held({SIGINT, SIGQUIT, SIGWINCH, SIGTERM, SIGHUP, SIGALRM});
    if (editor.rl_pending_signal() != 0) continue;
    unsigned char key = 0;
    ssize_t got = -1;
    {
      const t_reads_at_once reads(fd);
      got = read(fd, &key, 1);
    }
    if (got == 1 && paste_open_at && kw_key_signalled()) continue;
    if (got == 1) return key;
    if (got == 0 || (errno != EAGAIN && errno != EINTR)) return EOF;
    pollfd ready{fd, POLLIN, 0};
    if (ppoll(&ready, 1, nullptr, &held.saved()) == -1 && errno != EINTR) return EOF;
  }
}

// Ctrl-C or Ctrl-\ is held back, pressed since the signals were held.
bool kw_key_signalled() {
  sigset_t pending;
  return sigpending(&pending) == 0 &&
         (sigismember(&pending, SIGINT) == 1 || sigismember(&pending, SIGQUIT) == 1);
}

t_reads_at_once::t_reads_at_once(int fd) : fd_(fd), flags_(-1) {
  if (held_ != 0) return;
  flags_ = fcntl(fd, F_GETFL);
  if (flags_ != -1 && fcntl(fd, F_SETFL, flags_ | O_NONBLOCK) != -1)
    ++held_;
  else
    flags_ = -1;
}

t_reads_at_once::~t_reads_at_once() {
  if (flags_ == -1) return;
  const int error = errno;
  fcntl(fd_, F_SETFL, flags_);
  --held_;
  errno = error;
}

// A key pressed just after Enter that the editor caught but did not see to before it returned
// belongs to the line read, as one pressed a moment later.
void kw_pass_on_late_key() {
  const t_editor_library &editor = kw_editor_library();
  // The key found the line taken already: it is the line's.
  if (const int num = __atomic_exchange_n(&line_cleared_by, 0, __ATOMIC_SEQ_CST); num != 0)
    raise(num);
  const int num = editor.rl_pending_signal();
  if (num != SIGINT && num != SIGQUIT) return;
  // Not echoed: the terminal may have echoed it already, the editor having given it back its modes.
  *editor._rl_caught_signal = 0;
  raise(num);
}

void kw_clear_line(int num) {
  const t_editor_library &editor = kw_editor_library();
  editor.rl_replace_line("", 0);
  if (num == SIGINT) {
    editor.rl_on_new_line();
    kw_write_all(1, "\n");
  }
  editor.rl_redisplay();
}

// The key sequence that starts a paste: the paste is read to its end and held, and its first
// part goes into the line. A paste given up is forgotten whole.
int kw_paste(int, int) {
  const sig_atomic_t drops = pasted.drops();
  std::string text;
  paste_open_at = drops;
  bool kept = false;
  {
    const t_reads_at_once reads(0);
    kept = kw_read_paste(text);
  }
  paste_open_at.reset();
  if (pasted.drops() != drops) return 0;
  if (!kept) {
    kw_error_message("vorn: malloc failed\n");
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
