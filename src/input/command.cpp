// Command mode: the lines of a command string or a script file, with no prompt, no echo and no
// history. Here-document bodies come from the same lines; standard input is left to the programs.

#include <csignal>
#include <utility>

#include "input/sources.h"

namespace {

class t_command_source final : public t_line_source {
 public:
  explicit t_command_source(std::string_view text)
      : reader_(text), descriptor_(t_reading_fd::none()) {}
  // A script's first line is skipped when it names the program to run it with.
  explicit t_command_source(t_unique_fd script)
      : script_(std::move(script)),
        reader_(script_.get()),
        descriptor_(script_.get()),
        skip_interpreter_(true) {}
  t_command_source(const t_command_source &) = delete;
  t_command_source &operator=(const t_command_source &) = delete;

  std::optional<t_command_line> command_line() override;
  t_document_input documents() override { return {reader_, &descriptor_, false}; }
  bool nothing_follows() const override { return reader_.text_ended(); }
  // The shell never reads its standard input here, unless the script is the same pipe or
  // socket (a script named /dev/stdin): then the programs read from just after its line.
  void give_back() override {
    if (reader_.reads_stream()) reader_.give_back();
  }

 private:
  // Outlives the reader of it.
  t_unique_fd script_;
  t_input_reader reader_;
  const t_reading_fd descriptor_;
  bool skip_interpreter_ = false;
};

}  // namespace

std::unique_ptr<t_line_source> kw_string_source(std::string_view text) {
  return std::make_unique<t_command_source>(text);
}

std::unique_ptr<t_line_source> kw_script_source(t_unique_fd script) {
  return std::make_unique<t_command_source>(std::move(script));
}

namespace {

std::optional<t_command_line> t_command_source::command_line() {
  const t_line_request request{&descriptor_, nullptr};
  while (true) {
    t_command_line line;
    const t_read got = kw_read_command_line(reader_, request, line);
    if (got == t_read::end && line.text.empty() && !line.dropped) return std::nullopt;
    if (std::exchange(skip_interpreter_, false) && line.text.starts_with("#!")) continue;
    return line;
  }
}

}  // namespace
