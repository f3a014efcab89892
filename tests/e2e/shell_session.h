// Drives the built shell as a person does: through a real pseudo-terminal, or with a script on
// standard input. Every wait polls with a generous bound; on time-out it throws, so the test
// fails at once and the message holds the terminal output seen so far.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <termios.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../support/files.h"

namespace vorn_e2e {

using vorn_test::read_all;
using vorn_test::t_temp_dir;
using vorn_test::write_file;

// PATH=/usr/bin:/bin and TERM=dumb.
std::vector<std::string> default_environment();
// default_environment() plus "NAME=value" entries; an entry replaces one of the same name.
std::vector<std::string> environment_with(const std::vector<std::string> &extra);

// A resource limit the shell starts under, soft and hard.
struct t_resource_limit {
  int resource;  // RLIMIT_NOFILE, RLIMIT_NPROC, ...
  rlim_t value;
};

struct t_shell_options {
  std::vector<std::string> environment = default_environment();
  // The shell's starting directory; empty: a fresh temporary one, removed at the end.
  std::filesystem::path directory;
  std::vector<t_resource_limit> limits = {};
  // Signals the shell starts with at their default and not held back, whatever the test started
  // with (a test run under nohup has SIGHUP ignored, and the shell would keep it so).
  std::vector<int> default_signals = {};
  // The user and group id the shell runs as, with no supplementary groups; none: the test's.
  // Such a shell runs from a copy that user can reach, and its own starting directory is its.
  std::optional<uid_t> user = std::nullopt;
  // The shell's name (argv[0]) and the words after it.
  std::string name = "vorn";
  std::vector<std::string> arguments = {};
  // Whether a session waits for the first prompt: a shell in command mode shows none.
  bool prompts = true;
  // Whether standard input, a pipe or a socket, starts non-blocking, as some parents leave it.
  bool nonblocking_input = false;
  // Whether the shell starts as the leader of a process group of its own, as a job-control
  // parent puts a pipeline's first command.
  bool leads_group = false;
  // Signals the shell starts with ignored, as a parent's `trap '' NAME` leaves them.
  std::vector<int> ignored_signals = {};
  // The size of the pseudo-terminal.
  unsigned short rows = 50;
  unsigned short columns = 1000;
};

// The program a shell runs from: the built one, or for another user a copy in a fresh directory
// every user may enter, wherever the build tree lies.
class t_shell_binary {
 public:
  explicit t_shell_binary(const t_shell_options &options);

  const std::filesystem::path &path() const { return path_; }

 private:
  std::optional<t_temp_dir> copy_dir_;
  std::filesystem::path path_;
};

// One shell on a pseudo-terminal (by default 1000 columns, so lines do not scroll). Its standard
// error goes to a file outside its working directory. The constructor returns once the first prompt
// is shown, unless the options say it shows none; the destructor kills the shell if it still runs.
class t_shell_session {
 public:
  explicit t_shell_session(t_shell_options options = {});
  t_shell_session(const t_shell_session &) = delete;
  t_shell_session &operator=(const t_shell_session &) = delete;
  ~t_shell_session();

  // The shell's starting directory, as the shell's getcwd sees it.
  const std::filesystem::path &directory() const { return directory_; }
  pid_t pid() const { return pid_; }
  // The prompt waited for: "<directory>$ ", the starting directory unless follow_directory said
  // otherwise (after a cd).
  const std::string &prompt() const { return prompt_; }
  void follow_directory(const std::filesystem::path &directory);

  // Types line and Enter, waits for the next prompt and gives what the shell printed in
  // between: the terminal output after the echoed line, "\r\n" turned into "\n".
  std::string type_line(std::string_view line);
  // Types raw bytes and waits for nothing.
  void type(std::string_view bytes);
  void press_ctrl_c() { type("\x03"); }
  void press_ctrl_backslash() { type("\x1c"); }
  void press_ctrl_d() { type("\x04"); }
  // Gives the terminal a new size, as a window resized does: its foreground group gets SIGWINCH.
  void resize(unsigned short rows, unsigned short columns);
  // Closes this side of the terminal, as a closed window does: the terminal hangs up, and every
  // wait for its output fails from then on.
  void hang_up();

  // Waits until text appears in the terminal output after the cursor, moves the cursor just past
  // it and gives the output from the old cursor to there, text included (raw bytes).
  std::string wait_for(std::string_view text);
  // Waits for the prompt, then for the line editor to have the keyboard.
  std::string wait_for_prompt();
  // Waits for text as wait_for does, and for the terminal's echo of the key that made the shell
  // print it. The kernel signals the shell before it echoes the key, so the echo may come before
  // the text, inside it or after it. Moves the cursor past both and gives the output from the old
  // cursor with that one echo taken out: a missing echo times out, a second one stays in.
  std::string wait_for_beside_echo(std::string_view echo, std::string_view text);
  // The same for the prompt, then waits for the line editor to have the keyboard.
  std::string wait_for_prompt_beside_echo(std::string_view echo);
  // Waits until the terminal is out of line mode, as the line editor sets it. Around a signal
  // handler it goes back to line mode for a moment: what the handler prints shows up before the
  // editor takes the keyboard again, and a key pressed in between goes to the terminal's line
  // discipline instead.
  void wait_for_line_editor();
  // Waits until the shell itself is blocked in the system call numbered number, as /proc shows.
  void wait_for_system_call(long number);
  // The same for any of the system calls numbered numbers.
  void wait_for_system_call(std::initializer_list<long> numbers);
  // Waits until done() holds, reading nothing of the terminal meanwhile: what the shell writes
  // to it waits, once the terminal is full, until the test reads again.
  void wait_without_reading(const std::function<bool()> &done, std::string_view waiting_for);
  // Waits for the shell to end and gives its exit status; a shell killed by a signal fails the
  // test.
  int wait_exit();
  // Waits for the shell to end and gives the status word waitpid gave.
  int wait_end();
  // Whether the shell, or a program it started, still holds the terminal.
  bool holds_terminal();
  // The terminal's settings now: while a program runs, the ones it was given.
  termios settings() const;
  // Waits until every key typed has been read (in line mode: every whole line). The terminal
  // throws away what is still unread when Ctrl-C is pressed.
  void wait_until_keys_read();

  // Everything the terminal showed so far, raw.
  std::string output();
  // The exact bytes written to standard error so far.
  std::string error_output() const;

 private:
  void start(const t_shell_options &options);
  bool pump(int timeout_ms);
  bool in_line_mode() const;
  bool keys_unread() const;
  [[noreturn]] void time_out(std::string_view waiting_for);
  // Whether the shell still runs, or how it ended; reaps it if it ended.
  std::string process_state();
  std::string running_state();

  t_shell_binary binary_;
  std::optional<t_temp_dir> own_directory_;
  t_temp_dir error_dir_;
  std::filesystem::path directory_;
  std::filesystem::path stderr_path_;
  std::string prompt_;
  int master_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = 0;
  bool closed_ = false;
  std::string output_;
  std::size_t cursor_ = 0;
};

// seqpacket and datagram: a socket pair that keeps the bounds of what is sent, each feed one
// packet.
enum class t_input_kind { file, pipe, socket, seqpacket, datagram };

struct t_script_result {
  std::string out;
  std::string err;
  int status = -1;
};

// A shell with standard input from a regular file holding file_input, or from a pipe or a
// socket that the test feeds (not a terminal); standard output and error go to files. The
// destructor kills the shell if it still runs.
class t_script_shell {
 public:
  t_script_shell(t_input_kind kind, t_shell_options options = {}, std::string_view file_input = "");
  t_script_shell(const t_script_shell &) = delete;
  t_script_shell &operator=(const t_script_shell &) = delete;
  ~t_script_shell();

  // Writes bytes into the pipe or socket.
  void feed(std::string_view bytes);
  // Waits until the shell has taken from the pipe everything fed and waits for more.
  void wait_until_waiting();
  // Waits until the shell itself is blocked in the system call numbered number, as /proc shows.
  void wait_for_system_call(long number);
  void send_signal(int num);
  pid_t pid() const { return pid_; }
  // Waits until standard output holds text.
  void wait_for_output(std::string_view text);
  // Ends the input and waits for the shell to end.
  t_script_result finish();

 private:
  [[noreturn]] void fail(std::string_view what);

  t_shell_binary binary_;
  t_input_kind kind_;
  std::optional<t_temp_dir> own_directory_;
  t_temp_dir io_;
  int input_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
};

// Runs the shell with standard input from a regular file, a pipe or a socket holding input (not
// a terminal) and gives its standard output, standard error and exit status.
t_script_result run_script(std::string_view input, t_input_kind kind, t_shell_options options = {});

}  // namespace vorn_e2e
