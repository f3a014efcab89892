// Standard input read by the plain reader: off a terminal, each command line is echoed after its
// prompt as the line editor would show it; at a terminal without the editor, which echoes what
// is typed, the prompt comes first.
#include <sys/uio.h>

#include <csignal>
#include <string_view>

#include "input/sources.h"
#include "output/output.h"

namespace {

volatile sig_atomic_t reading_command = 0;
// The signal that dropped the command line being read; 0 when none did.
volatile sig_atomic_t dropped_by = 0;
const volatile sig_atomic_t standard_descriptor = 0;

// Marks the time a command line is read: only then do Ctrl-C and Ctrl-\ drop what was read.
class t_command_reading {
 public:
  t_command_reading() {
    dropped_by = 0;
    reading_command = 1;
  }
  t_command_reading(const t_command_reading &) = delete;
  t_command_reading &operator=(const t_command_reading &) = delete;
  ~t_command_reading() { reading_command = 0; }
};

void kw_echo(std::string_view prompt, std::string_view line);

class t_plain_source final : public t_person_source {
 public:
  explicit t_plain_source(bool at_terminal)
      : t_person_source(t_line_ends::newline, nullptr), at_terminal_(at_terminal) {}

 private:
  std::optional<t_command_line> read_after(const std::string &prompt) override;
  // Ctrl-C, and Ctrl-\ at a terminal: what was read stays on its own line, a fresh prompt after
  // it.
  void show_dropped(const std::string &prompt, std::string_view line) const;

  const bool at_terminal_;
};

}  // namespace

std::unique_ptr<t_line_source> kw_plain_source() {
  return std::make_unique<t_plain_source>(false);
}

std::unique_ptr<t_line_source> kw_terminal_plain_source() {
  return std::make_unique<t_plain_source>(true);
}

void kw_input_interrupt(int num) {
  if (reading_command) dropped_by = num;
}

namespace {

// Off a terminal, shows the prompt and the line in one write once the line is read; at end of
// input, only the prompt.
std::optional<t_command_line> t_plain_source::read_after(const std::string &prompt) {
  const t_command_reading reading;
  const t_line_request request{t_line_ends::newline_or_return, &standard_descriptor, &dropped_by};
  if (at_terminal_) kw_write_all(1, prompt);
  t_command_line line;
  t_read got;
  while ((got = kw_read_command_line(kw_standard_input(), request, line)) == t_read::interrupted) {
    // Off a terminal Ctrl-\ drops what was read without a word; at one, the prompt is shown
    // anew on a line of its own, after what the terminal showed of the dropped text.
    if (dropped_by == SIGINT || at_terminal_) show_dropped(prompt, line.text);
    line.text.clear();
    line.dropped = false;
    dropped_by = 0;
  }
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

// The prompt, the line and "\n" in one write: what the editor shows for a line that fits.
void kw_echo(std::string_view prompt, std::string_view line) {
  char newline = '\n';
  iovec pieces[] = {{const_cast<char *>(prompt.data()), prompt.size()},
                    {const_cast<char *>(line.data()), line.size()},
                    {&newline, 1}};
  kw_write_all(1, pieces);
}

}  // namespace
