// Where the shell's lines come from: the line editor at a terminal, the plain reader of
// standard input off one, or a command string or script file in command mode. The loop takes
// command lines from the source and the here-document reader takes its bodies from it.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "data/data.h"
#include "data/line_run.h"
#include "input/reader.h"

struct t_invocation;
class t_pasted_lines;

// A command line as read. One that met a failed allocation while it was read is dropped:
// nothing of it runs, but it is held once more so that its here-documents can still be thrown
// away. One that cannot be held even then is lost: its documents cannot be found in it.
struct t_command_line {
  std::string text;
  bool dropped = false;
  bool lost = false;
};

// How the bodies of here-documents are read from a source.
struct t_document_input {
  t_input_reader &reader;
  // The descriptor read, unless a duplicate of it is read instead.
  const t_reading_fd *descriptor;
  // Typed by a person: each line after a "> ", read through a duplicate of standard input that
  // Ctrl-C can take away.
  bool from_person;
  // Lines pasted at the terminal and not used yet, read before the reader's; none off one.
  t_pasted_lines *pasted = nullptr;
  // Off a terminal, where no duplicate is read: Ctrl-C or Ctrl-\ drops the line whose document
  // is being read. Reading a document watches it, and stops after.
  t_drop_watch *drop = nullptr;

  // As the reader's, taking the pasted lines first. A part taken from them is shown, for the
  // terminal has not shown it.
  t_read read_line(std::string &line, const t_line_request &request) const;
  t_read skip_line(std::string_view kept_part, std::string_view text, bool &matched,
                   const t_line_request &request) const;
};

// Whether a person is shown prompts and "exit": false in command mode.
bool kw_input_prompts();

class t_line_source : public t_line_feed {
 public:
  virtual ~t_line_source() = default;
  // The next command line; none when the loop must end (the source has said why, if it should).
  virtual std::optional<t_command_line> command_line() = 0;
  virtual t_document_input documents() = 0;
  void give_back() override = 0;
  bool prompts() const final { return kw_input_prompts(); }
};

// Picks the source once at start-up: 0, or the status to end with after saying why the script
// file cannot be read. Throws std::bad_alloc when the source cannot be made. Without an
// invocation, the source of a shell started without arguments.
[[nodiscard]] int kw_input_setup(const t_invocation &invocation);
void kw_input_setup();
t_line_source &kw_input();
// Whether the line editor reads the command lines.
bool kw_input_uses_editor();
// Whether the lines come from a terminal, read by the editor or the plain reader.
bool kw_input_at_terminal();
// The keys' prompt branch without the line editor: Ctrl-C or Ctrl-\ drops the line being read,
// off a terminal a document's line with it. False, doing nothing, unless a command line or such
// a document is being read.
bool kw_input_interrupt(int num);

// The lines pasted ahead and not used yet are dropped, as the terminal drops what was typed
// ahead; Ctrl-C and Ctrl-\ drop them by themselves.
void kw_input_drop_pasted();
// The keys' prompt branch with the editor: the line typed so far is cleared before the editor
// reads its next key, Ctrl-C drawing a fresh prompt on a line of its own. Should the editor take
// a line first, an Enter read before the key, the key acts on that line instead.
void kw_input_clear_line(int num);

// The reader of standard input, shared by command lines and here-documents.
t_input_reader &kw_standard_input();
// Reads the next command line from reader into line. After a failed allocation the line is
// dropped, and its reading goes on where the failure left it; a line that cannot be held even
// then is passed over to its end and lost.
t_read kw_read_command_line(t_input_reader &reader, const t_line_request &request,
                            t_command_line &line);
