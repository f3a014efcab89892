// Standard input read by the plain reader: off a terminal, each command line is echoed after its
// prompt as the line editor would show it; at a terminal without the editor, which echoes what
// is typed, the prompt comes first.
#include <sys/uio.h>

#include <csignal>
#include <string_view>

#include "data/line_run.h"
#include "input/sources.h"
#include "input/terminal.h"
#include "output/output.h"
#include "signals/keys.h"

namespace {

const t_reading_fd standard_descriptor(0);

// Marks the time a command line is read: only then do Ctrl-C and Ctrl-\ drop what was read. The
// keys that came before and while it is read are seen to as it starts and ends.
class t_command_reading {
 public:
  t_command_reading() {
    kw_see_to_keys();
    kw_line_run().drop_watch.watch();
  }
  t_command_reading(const t_command_reading &) = delete;
  t_command_reading &operator=(const t_command_reading &) = delete;
  ~t_command_reading() {
    kw_see_to_keys();
    kw_line_run().drop_watch.stop();
  }
};

t_read kw_read_plain_line(t_command_line &line, const t_drop_watch *drop);
void kw_echo(std::string_view prompt, std::string_view line);

// Off a terminal nobody sees where a line stops and the next starts: a key drops the line being
// read whole, with its documents, and the next line starts after its end.
class t_plain_source final : public t_person_source {
 public:
  t_plain_source() : t_person_source(nullptr, &kw_line_run().drop_watch) {}

 private:
  std::optional<t_command_line> read_after(const std::string &prompt) override;
};

// At a terminal, what is typed after Ctrl-C is a new line.
class t_terminal_plain_source final : public t_person_source {
 public:
  t_terminal_plain_source() : t_person_source(nullptr) {}

 private:
  std::optional<t_command_line> read_after(const std::string &prompt) override;
};

}  // namespace

std::unique_ptr<t_line_source> kw_plain_source() {
  return std::make_unique<t_plain_source>();
}

std::unique_ptr<t_line_source> kw_terminal_plain_source() {
  return std::make_unique<t_terminal_plain_source>();
}

bool kw_input_interrupt(int num) {
  return kw_line_run().drop_watch.drop(num);
}

namespace {

// Shows the prompt and the line in one write once the line is read; at end of input, only the
// prompt. A line too long to hold ends the shell, however its reading ended: the lines of its
// documents would be taken for commands.
std::optional<t_command_line> t_plain_source::read_after(const std::string &prompt) {
  const t_command_reading reading;
  t_command_line line;
  t_read got;
  while (true) {
    got = kw_read_plain_line(line, &kw_line_run().drop_watch);
    if (got != t_read::interrupted || line.lost) break;
    // A key before any byte of the line leaves nothing to drop; the rest of a dropped line is
    // read to its end whatever key comes next: it runs not, but its documents are found in it
    // and thrown away.
    if (!line.text.empty()) {
      got = kw_read_plain_line(line, nullptr);
      line.dropped = true;
      break;
    }
    // Ctrl-\ drops what was read without a word; Ctrl-C shows the prompt anew.
    if (kw_line_run().drop_watch.key() == SIGINT) kw_echo(prompt, line.text);
    line = {};
    kw_line_run().drop_watch.watch();
  }
  if (got == t_read::end && line.text.empty() && !line.dropped) {
    kw_write_all(1, prompt);
    return std::nullopt;
  }
  kw_echo(prompt, line.text);
  return line;
}

// A line given up, by a key or as too long to hold, leaves the prompt shown anew on a line of its
// own, after what the terminal showed of it.
std::optional<t_command_line> t_terminal_plain_source::read_after(const std::string &prompt) {
  const t_command_reading reading;
  modes_.put_back();
  kw_write_all(1, prompt);
  t_command_line line;
  t_read got;
  while ((got = kw_read_plain_line(line, &kw_line_run().drop_watch)) == t_read::interrupted ||
         line.lost) {
    kw_write_all(1, "\n");
    kw_write_all(1, prompt);
    line = {};
    kw_line_run().drop_watch.watch();
  }
  // The modes the line was typed in.
  modes_.save();
  if (got == t_read::end && line.text.empty() && !line.dropped) return std::nullopt;
  return line;
}

// The next command line of standard input, which a key the watch sees, if any, drops.
t_read kw_read_plain_line(t_command_line &line, const t_drop_watch *drop) {
  return kw_read_command_line(kw_standard_input(), {&standard_descriptor, drop}, line);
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
