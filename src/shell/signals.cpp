#include "shell/signals.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "completion/choices.h"
#include "editor/editor_library.h"
#include "execution/running.h"
#include "input/source.h"
#include "libkwx/libkw/libkw.h"
#include "output/interruptible.h"
#include "output/message.h"
#include "redirection/heredoc.h"

namespace {

// A handler leaves errno as it found it: the main flow may be about to read it.
class t_errno_kept {
 public:
  t_errno_kept() : saved_(errno) {}
  t_errno_kept(const t_errno_kept &) = delete;
  t_errno_kept &operator=(const t_errno_kept &) = delete;
  ~t_errno_kept() { errno = saved_; }

 private:
  const int saved_;
};

bool interrupt_line(int num);
bool line_accepted();
bool passed_to_plain_reader(int num);

}  // namespace

void kw_ctrlc(int num) {
  const t_errno_kept kept;
  kw_input_drop_pasted();
  if (kw_interrupt_wait()) {
    kw_putchar_fd('\n', 1);
    // The programs a built-in's write comes after end too, stopped ones included: the dropped
    // line waits for them, and the key is answered already.
    kw_mark_line_interrupted();
    kw_signal_running_child(num);
    return;
  }
  volatile sig_atomic_t *heredoc = kw_get_heredoc();
  if (*heredoc != -1) {
    // The here-document's pending read or wait fails, which ends the document. The next prompt
    // starts a line of its own, not after the "> " and the key's echo.
    close(*heredoc);
    *heredoc = -1;
    kw_putchar_fd('\n', 1);
    return;
  }
  if (passed_to_plain_reader(num)) return;
  if (interrupt_line(num)) {
    kw_putchar_fd('\n', 1);
    return;
  }
  if (!kw_input_uses_editor()) return;
  kw_note_prompt_interrupt();
  kw_input_clear_line(num);
}

void kw_quit(int num) {
  const t_errno_kept kept;
  kw_input_drop_pasted();
  // The shell's own wait for a FIFO is no program to quit: the key is left to the terminal.
  if (kw_shell_waits()) return;
  if (passed_to_plain_reader(num)) return;
  // Nor is a here-document being read at a terminal: the line goes on, and only a program it
  // runs is quit.
  const bool reading_document = *kw_get_heredoc() != -1;
  if (reading_document ? kw_signal_running_child(num) : interrupt_line(num)) {
    kw_message(1, "Quit (core dumped)\n");
    return;
  }
  if (kw_input_uses_editor()) kw_input_clear_line(num);
}

// A program of the line may have the terminal's foreground, which the terminal's own hangup
// reaches; the others, and a program that took the foreground from them, hear of it only here.
void kw_hangup(int num) {
  kw_hang_up_children();
  signal(num, SIG_DFL);
  raise(num);
}

// The editor's mark of a line read goes first: a key in between finds no line.
void kw_line_done() {
  if (kw_input_uses_editor()) *kw_editor_library().rl_done = 0;
  kw_line_ended();
}

namespace {

bool interrupt_line(int num) {
  if (!line_accepted()) return false;
  kw_mark_line_interrupted();
  kw_signal_running_child(num);
  return true;
}

// The editor marks a line read before the shell can: from then on its handler of the keys is
// gone, or it sees to a key caught meanwhile only after it marked the line.
bool line_accepted() {
  if (kw_line_runs()) return true;
  return kw_input_uses_editor() && *kw_editor_library().rl_done != 0;
}

// Without the editor, the plain reader drops the line or the document it is reading.
bool passed_to_plain_reader(int num) {
  return !kw_input_uses_editor() && kw_input_interrupt(num);
}

}  // namespace
