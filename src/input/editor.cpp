// Standard input at a terminal: command lines through the line editor, with a history in memory
// and completion.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <array>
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
#include "input/signal_keys.h"
#include "input/sources.h"
#include "input/terminal.h"
#include "output/message.h"
#include "output/output.h"
#include "signals/keys.h"
#include "utils/signal_mask.h"

namespace {

// What a terminal sends around a paste once the editor has asked for it.
constexpr char kPasteStart[] = "\\e[200~";
constexpr char kPasteEndKeys[] = "\\e[201~";
constexpr std::string_view kPasteEnd = "\x1b[201~";

t_pasted_lines pasted;
// The key that cleared the line, to be seen to before the next key is read.
int line_cleared_by = 0;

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

// What the reading of a paste found once the editor read its start.
struct t_paste_read {
  // The paste, without its end.
  std::string text;
  // False when text could not hold it all.
  bool kept = true;
  // Typed after the paste's end, or after the key that gave it up; as much as a terminal holds.
  std::array<char, 4096> typed;
  std::size_t typed_size = 0;
};

// The keys of a paste and of what follows it: those a here-document read took in first, then
// the terminal's, read in blocks.
class t_paste_keys {
 public:
  // What next gives besides a key.
  static constexpr int kEnd = -1;        // the input ended
  static constexpr int kNoneYet = -2;    // nothing has come, when not waiting
  static constexpr int kLookAgain = -3;  // a signal came, or a key: see to signals first

  explicit t_paste_keys(int fd) : fd_(fd) {}
  int next(bool wait);

 private:
  const int fd_;
  std::array<unsigned char, 4096> block_;
  std::size_t used_ = 0;
  std::size_t end_ = 0;
};

int kw_read_key(int fd);
bool kw_see_to_signals();
void kw_pass_on_late_key();
void kw_clear_line(int num);
int kw_paste(int count, int key);
int kw_ignore_key(int count, int key);
int kw_accept_line(int count, int key);
void let_go(UNDO_LIST *changes);
void kw_read_paste(t_paste_read &read);
void kw_take_paste_key(t_paste_read &read, unsigned char key, std::size_t &matched);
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
  // Ctrl-C and Ctrl-\ are the shell's own at the prompt too, seen to before each key is read:
  // they tell whether the key came before Enter or after it, where the editor's handlers would
  // keep it for the next line.
  *editor.rl_catch_signals = 0;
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

// A key seen to since the last key was read goes first.
int read_typed_ahead_first(FILE *stream) {
  kw_see_to_signals();
  if (const std::optional<unsigned char> byte = kw_standard_input().take_byte()) return *byte;
  return kw_read_key(fileno(stream));
}

// The editor's own read looks for a signal it caught, then waits for a key: one caught in between
// waits for the next key. Here the look and the read, which never waits, are done with the
// signals held, and only the wait lets them through; a key recorded meanwhile is seen to first.
int kw_read_key(int fd) {
  const t_editor_library &editor = kw_editor_library();
  while (true) {
    kw_see_to_signals();
    const t_held_signals held({SIGINT, SIGQUIT, SIGWINCH, SIGTERM, SIGHUP, SIGALRM});
    if (editor.rl_pending_signal() != 0 || kw_keys_waiting()) continue;
    unsigned char key = 0;
    ssize_t got = -1;
    {
      const t_reads_at_once reads(fd);
      got = read(fd, &key, 1);
    }
    if (got == 1) return key;
    if (got == 0 || (errno != EAGAIN && errno != EINTR)) return EOF;
    pollfd ready{fd, POLLIN, 0};
    if (ppoll(&ready, 1, nullptr, &held.saved()) == -1 && errno != EINTR) return EOF;
  }
}

// The editor's handler of a signal it caught, then the keys the shell's handlers recorded, and
// the line cleared by either key. True when a signal was seen to by the editor.
bool kw_see_to_signals() {
  const t_editor_library &editor = kw_editor_library();
  const bool caught = editor.rl_pending_signal() != 0;
  if (caught) editor.rl_check_signals();
  kw_see_to_keys();
  if (const int num = std::exchange(line_cleared_by, 0); num != 0) kw_clear_line(num);
  return caught;
}

// The wait lets signals through as kw_read_key's does.
int t_paste_keys::next(bool wait) {
  if (const std::optional<unsigned char> byte = kw_standard_input().take_byte()) return *byte;
  if (used_ < end_) return block_[used_++];
  const t_held_signals held({SIGINT, SIGQUIT, SIGWINCH, SIGTERM, SIGHUP, SIGALRM});
  if (kw_editor_library().rl_pending_signal() != 0 || kw_keys_waiting()) return kLookAgain;
  const ssize_t got = read(fd_, block_.data(), block_.size());
  if (got > 0) {
    end_ = static_cast<std::size_t>(got);
    used_ = 1;
    return block_[0];
  }
  if (got == 0 || (errno != EAGAIN && errno != EINTR)) return kEnd;
  if (!wait) return kNoneYet;
  pollfd ready{fd_, POLLIN, 0};
  if (ppoll(&ready, 1, nullptr, &held.saved()) == -1 && errno != EINTR) return kEnd;
  return kLookAgain;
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

// A key pressed just after Enter, before the editor marked the line read, found the line being
// typed still: it belongs to the line read, as one pressed a moment later, and so do those that
// came after it.
void kw_pass_on_late_key() {
  if (const int num = std::exchange(line_cleared_by, 0); num != 0) kw_answer_key(num);
  kw_see_to_keys();
}

// What the editor does at a signal it catches itself: Ctrl-C forgets the line's undo and
// history state, the key is shown as the terminal would show it, and the terminal is set up
// anew, which brings the cursor back to the line's start for the redisplay.
void kw_clear_line(int num) {
  const t_editor_library &editor = kw_editor_library();
  if (num == SIGINT) editor.rl_free_line_state();
  editor.rl_echo_signal_char(num);
  editor.rl_cleanup_after_signal();
  editor.rl_reset_after_signal();
  editor.rl_replace_line("", 0);
  if (num == SIGINT) {
    editor.rl_on_new_line();
    kw_write_all(1, "\n");
  }
  editor.rl_redisplay();
}

// The key sequence that starts a paste: the paste is read to its end and held, and its first
// part goes into the line. A paste given up is forgotten whole; what was typed after it is not.
int kw_paste(int, int) {
  const unsigned drops = pasted.drops();
  t_paste_read read;
  {
    const t_reads_at_once reads(0);
    kw_read_paste(read);
  }
  kw_standard_input().keep_typed(std::string_view(read.typed.data(), read.typed_size));
  if (pasted.drops() != drops) return 0;
  if (!read.kept) {
    kw_error_message("vorn: malloc failed\n");
    return 0;
  }
  pasted.hold(std::move(read.text), drops);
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

// Reads keys up to the sequence that ends a paste, or up to Ctrl-C or Ctrl-\, which give it up,
// and then what was typed after it, up to what the terminal holds now. The keys that signal are
// read as bytes meanwhile, so that each comes in its place: pasted keys before it are given up
// with the paste, typed ones before it are thrown away as the terminal throws away what was
// typed ahead, and those after it are kept. A key that came before they were taken, or while the
// editor saw to a signal, is seen to before any key that came after it is read.
void kw_read_paste(t_paste_read &read) {
  t_signal_keys_as_bytes signal_keys(0);
  t_paste_keys keys(0);
  unsigned drops = pasted.drops();
  // Of the end sequence; past its end once the paste is over.
  std::size_t matched = 0;
  while (true) {
    while (kw_see_to_signals()) signal_keys.take_again();
    if (pasted.drops() != drops) {
      drops = pasted.drops();
      matched = kPasteEnd.size();
      read.typed_size = 0;
    }
    const bool in_paste = matched < kPasteEnd.size();
    if (!in_paste && read.typed_size == read.typed.size()) return;
    const int key = keys.next(in_paste);
    if (key == t_paste_keys::kLookAgain) continue;
    if (key == t_paste_keys::kEnd) return;
    if (key == t_paste_keys::kNoneYet) {
      if (signal_keys.give_back_unless_waiting()) return;
      continue;
    }
    const auto byte = static_cast<unsigned char>(key);
    const int num = signal_keys.signal_of(byte);
    // Ctrl-Z is nothing: the shell ignores SIGTSTP at its prompt.
    if (num == SIGINT || num == SIGQUIT)
      raise(num);
    else if (num == 0 && in_paste)
      kw_take_paste_key(read, byte, matched);
    else if (num == 0)
      read.typed[read.typed_size++] = static_cast<char>(byte);
  }
}

// A key of the paste is added to its text, which is cut before the end sequence once that is
// complete. The rest of a paste that cannot be held is read all the same, so that no pasted key
// is taken for one typed.
void kw_take_paste_key(t_paste_read &read, unsigned char key, std::size_t &matched) {
  // Only the sequence's first key is an escape, so a key that breaks it can only start it anew.
  matched = key == static_cast<unsigned char>(kPasteEnd[matched]) ? matched + 1
            : key == static_cast<unsigned char>(kPasteEnd[0])     ? 1
                                                                  : 0;
  if (read.kept) {
    try {
      read.text += static_cast<char>(key);
    } catch (const std::bad_alloc &) {
      read.kept = false;
    }
  }
  if (matched == kPasteEnd.size() && read.kept) read.text.resize(read.text.size() - matched);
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
