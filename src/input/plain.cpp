// Standard input read by the plain reader: off a terminal, each command line is echoed after its
// prompt as the line editor would show it; at a terminal without the editor, which echoes what
// is typed, the prompt comes first.
#include <sys/uio.h>

#include <csignal>
#include <string_view>

#include "input/sources.h"
#include "input/terminal.h"
#include "line_run/line_run.h"
#include "output/output.h"
#include "signals/keys.h"

namespace {

const int standard_descriptor = 0;

// Marks the time a command line is read: only then do Ctrl-C and Ctrl-\ drop what was read. The
// keys that came before and while it is read are seen to as it starts and ends.
class t_command_reading {
 public:
  t_command_reading() {
    kw_see_to_keys();
    kw_line_run().dropped_by = 0;
  }
  t_command_reading(const t_command_reading &) = delete;
  t_command_reading &operator=(const t_command_reading &) = delete;
  ~t_command_reading() {
    kw_see_to_keys();
    kw_line_run().dropped_by = kNotReading;
  }
};

void kw_echo(std::string_view prompt, std::string_view line);

// Off a terminal nobody sees where a line stops and the next starts: a signal drops the line
// being read whole, with its documents, and the next line starts after its end. At a terminal,
// what is typed after Ctrl-C is a new line.
class t_plain_source final : public t_person_source {
 public:
  explicit t_plain_source(bool at_terminal)
      : t_person_source(nullptr, at_terminal ? nullptr : &kw_line_run().dropped_by),
        at_terminal_(at_terminal) {}

 private:
  std::optional<t_command_line> read_after(const std::string &prompt) override;
  // Ctrl-C, and Ctrl-\ at a terminal: what was read stays on its own line, a fresh prompt after
  // it.
  void show_dropped(const std::string &prompt, std::string_view line) const;
  t_read read_rest_dropped(t_command_line &line) const;

  const bool at_terminal_;
};

}  // namespace

std::unique_ptr<t_line_source> kw_plain_source() {
  return std::make_unique<t_plain_source>(false);
}

std::unique_ptr<t_line_source> kw_terminal_plain_source() {
  return std::make_unique<t_plain_source>(true);
}

bool kw_input_interrupt(int num) {
  int &dropped_by = kw_line_run().dropped_by;
  if (dropped_by == kNotReading) return false;
  if (dropped_by == 0) dropped_by = num;
  return true;
}

namespace {

// Off a terminal, shows the prompt and the line in one write once the line is read; at end of
// input, only the prompt.
std::optional<t_command_line> t_plain_source::read_after(const std::string &prompt) {
  const t_command_reading reading;
  const t_line_request request{&standard_descriptor, &kw_line_run().dropped_by};
  if (at_terminal_) {
    modes_.put_back();
    kw_write_all(1, prompt);
  }
  t_command_line line;
  t_read got;
  while (true) {
    got = kw_read_command_line(kw_standard_input(), request, line);
    // Off a terminal a line too long to hold ends the shell, however its reading ended: the
    // lines of its documents would be taken for commands. At one it is given up as a key gives
    // up a line.
    if (line.lost && !at_terminal_) break;
    if (got != t_read::interrupted && !line.lost) break;
    // A signal before any byte of the line leaves nothing to drop.
    if (!at_terminal_ && !line.text.empty()) {
      got = read_rest_dropped(line);
      break;
    }
    // Off a terminal Ctrl-\ drops what was read without a word; at one, the prompt is shown
    // anew on a line of its own, after what the terminal showed of the dropped text.
    if (kw_line_run().dropped_by == SIGINT || at_terminal_) show_dropped(prompt, line.text);
    line = {};
    kw_line_run().dropped_by = 0;
  }
  // The modes the line was typed in.
  if (at_terminal_) modes_.save();
  const bool ended = got == t_read::end && line.text.empty() && !line.dropped;
  if (!at_terminal_ && ended)
    kw_write_all(1, prompt);
  else if (!at_terminal_)
    kw_echo(prompt, line.text);
  if (ended) return std::nullopt;
  return line;
}

void t_plain_source::show_dropped(const std::string &prompt, std::string_view line) const {
  if (!at_terminal_) return kw_echo(prompt, line);
  kw_write_all(1, "\n");
  kw_write_all(1, prompt);
}

// The rest of a line a signal dropped, read to its end whatever signal comes next: it runs
// not, but its documents are found in it and thrown away.
t_read t_plain_source::read_rest_dropped(t_command_line &line) const {
  const t_line_request rest{&standard_descriptor, nullptr};
  const t_read got = kw_read_command_line(kw_standard_input(), rest, line);
  line.dropped = true;
  return got;
}

// The prompt, the line and "\n" in one write: what the editor shows for a line that fits.
void kw_echo(std::string_view prompt, std::string_view line) {
  char newline = '\n';
  iovec pieces[] = {{const_cast<char *>(prompt.data()), prompt.size()},
                    {const_cast<char *>(line.data()), line.size()},
                    {&newline, 1}};
  kw_write_all(1, pieces);
}

}  // namespace
