#include "shell/signals.h"

#include <signal.h>

#include "completion/choices.h"
#include "editor/editor_library.h"
#include "execution/running.h"
#include "input/source.h"
#include "output/interruptible.h"
#include "output/message.h"
#include "output/output.h"
#include "redirection/heredoc.h"
#include "signals/keys.h"

namespace {

void kw_answer(int num);
bool interrupt_line(int num);
bool line_accepted();
bool passed_to_plain_reader(int num);

}  // namespace

void kw_answer_keys() {
  kw_keys_answered_by(kw_answer);
}

// What was pasted ahead went when the key came (t_pasted_lines counts the keys).
void kw_ctrlc(int num) {
  if (kw_interrupt_wait()) {
    kw_write_all(1, "\n");
    // The programs a built-in's write comes after end too, stopped ones included: the dropped
    // line waits for them, and the key is answered already.
    kw_mark_line_interrupted();
    kw_signal_running_child(num);
    return;
  }
  if (kw_end_terminal_document()) {
    // The next prompt starts a line of its own, not after the "> " and the key's echo.
    kw_write_all(1, "\n");
    return;
  }
  if (passed_to_plain_reader(num)) return;
  if (interrupt_line(num)) {
    kw_write_all(1, "\n");
    return;
  }
  if (!kw_input_uses_editor()) return;
  kw_note_prompt_interrupt();
  kw_input_clear_line(num);
}

void kw_quit(int num) {
  // The shell's own wait for a FIFO is no program to quit: the key is left to the terminal.
  if (kw_shell_waits()) return;
  if (passed_to_plain_reader(num)) return;
  // Nor is a here-document being read at a terminal: the line goes on, and only a program it
  // runs is quit.
  const bool reading_document = kw_reads_terminal_document();
  if (reading_document ? kw_signal_running_child(num) : interrupt_line(num)) {
    kw_message(1, "Quit (core dumped)\n");
    return;
  }
  if (kw_input_uses_editor()) kw_input_clear_line(num);
}

// A hangup ends the shell wherever it is, also in a FIFO's open that nothing else could cut
// short: it cannot wait for the main flow. What it calls (kill, killpg, signal, raise) is
// async-signal-safe, and what it reads of the line's programs is written with the signals held.
// A program of the line may have the terminal's foreground, which the terminal's own hangup
// reaches; the others, and a program that took the foreground from them, hear of it only here.
void kw_hangup(int num) {
  kw_hang_up_children();
  signal(num, SIG_DFL);
  raise(num);
}

// The keys that came while the line ran are the line's. The editor's mark of a line read goes
// first: a key in between finds no line.
void kw_line_done() {
  kw_see_to_keys();
  if (kw_input_uses_editor()) *kw_editor_library().rl_done = 0;
  kw_line_ended();
}

namespace {

void kw_answer(int num) {
  if (num == SIGINT)
    kw_ctrlc(num);
  else
    kw_quit(num);
}

bool interrupt_line(int num) {
  if (!line_accepted()) return false;
  kw_mark_line_interrupted();
  kw_signal_running_child(num);
  return true;
}

// The editor marks a line read before the shell can: from then on it reads no key, and a key that
// came meanwhile is seen to once the editor has marked the line.
bool line_accepted() {
  if (kw_line_runs()) return true;
  return kw_input_uses_editor() && *kw_editor_library().rl_done != 0;
}

// Without the editor, the plain reader drops the line or the document it is reading.
bool passed_to_plain_reader(int num) {
  return !kw_input_uses_editor() && kw_input_interrupt(num);
}

}  // namespace
