// The sources of lines, each made once by kw_input_setup.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "input/source.h"
#include "input/terminal.h"
#include "utils/unique_fd.h"

// At a terminal: the line editor, with its history in memory and completion.
std::unique_ptr<t_line_source> kw_editor_source();
// Off a terminal: standard input read by the plain reader, each line echoed after its prompt.
std::unique_ptr<t_line_source> kw_plain_source();
// At a terminal whose line editor cannot be loaded: the plain reader after each prompt.
std::unique_ptr<t_line_source> kw_terminal_plain_source();
// Command mode: the lines of a command string, or of a script file already opened as fd.
std::unique_ptr<t_line_source> kw_string_source(std::string_view text);
std::unique_ptr<t_line_source> kw_script_source(t_unique_fd script);

// What the two sources of a person share: each command line is read after the prompt, and "exit"
// is shown when the input ends; documents come from standard input.
class t_person_source : public t_line_source {
 public:
  // pasted: the lines pasted ahead, which documents take first; none where nothing is pasted.
  // document_drop: the watch through which a key drops the line of a document, where keys do so.
  explicit t_person_source(t_pasted_lines *pasted, t_drop_watch *document_drop = nullptr)
      : pasted_(pasted), document_drop_(document_drop) {}
  std::optional<t_command_line> command_line() final;
  t_document_input documents() final;
  void give_back() final;
  void program_signalled() final { modes_.program_signalled(); }
  void key_ended_programs() final { kw_input_drop_pasted(); }

 protected:
  // The line read after showing prompt; none at end of input.
  virtual std::optional<t_command_line> read_after(const std::string &prompt) = 0;

  // At a terminal, the modes the last line was read in.
  t_terminal_modes modes_;

 private:
  t_pasted_lines *pasted_;
  t_drop_watch *document_drop_;
};
