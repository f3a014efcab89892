#include "utils/input.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
// clang-format off: Readline's header uses FILE without including <cstdio>.
#include <readline/history.h>
#include <readline/readline.h>
// clang-format on

#include "libkwx/gnl/get_next_line.h"

namespace {

t_line_input &standard_input();
int read_for_readline(FILE *stream);
int input_available_for_readline();
void drop_undo_list();

}  // namespace

void kw_input_setup() {
  if (isatty(0)) return;
  // Readline's own handlers only restore a terminal's state; off a terminal they would cost
  // eighteen sigaction calls a line. The shell's handlers stay installed.
  rl_catch_signals = 0;
  rl_catch_sigwinch = 0;
  rl_getc_function = read_for_readline;
  rl_input_available_hook = input_available_for_readline;
}

void kw_input_after_document() {
  if (rl_getc_function == read_for_readline) standard_input().read_line_reader_first();
}

t_line_input::t_line_input(int fd) : fd_(fd), seekable_(lseek(fd, 0, SEEK_CUR) != -1) {}

int t_line_input::next(unsigned char &byte) {
  if (next_from_line_reader(byte)) return 1;
  if (seekable_) return next_from_block(byte);
  ssize_t got = read(fd_, &byte, 1);
  return got < 0 ? -1 : static_cast<int>(got);
}

bool t_line_input::available(long timeout_us) {
  // A regular file never blocks a read, as select would also say.
  if (seekable_ || line_reader_first_) return true;
  pollfd ready{fd_, POLLIN, 0};
  timespec timeout{timeout_us / 1000000, (timeout_us % 1000000) * 1000};
  return ppoll(&ready, 1, &timeout, nullptr) > 0;
}

// One line at a time, so that when the editor has its line the rest is still with the line
// reader for a here-document of that line.
bool t_line_input::next_from_line_reader(unsigned char &byte) {
  if (from_line_reader_at_ == from_line_reader_.size()) {
    if (!line_reader_first_) return false;
    // On a descriptor that is not open the line reader hands out only what it holds.
    const std::unique_ptr<char, decltype(&std::free)> line(get_next_line(-1), &std::free);
    from_line_reader_.assign(line ? line.get() : "");
    from_line_reader_at_ = 0;
    if (from_line_reader_.empty()) {
      line_reader_first_ = false;
      return false;
    }
  }
  byte = static_cast<unsigned char>(from_line_reader_[from_line_reader_at_++]);
  return true;
}

int t_line_input::next_from_block(unsigned char &byte) {
  if (begin_ == end_) {
    ssize_t got = read(fd_, block_, block_size_);
    if (got <= 0) return got < 0 ? -1 : 0;
    begin_ = 0;
    end_ = static_cast<std::size_t>(got);
    block_size_ = std::min(block_size_ * 2, kLargestBlock);
  }
  byte = block_[begin_++];
  // Readline ends a line at either byte.
  if (byte == '\n' || byte == '\r') give_back_rest();
  return 1;
}

void t_line_input::give_back_rest() {
  if (begin_ < end_) lseek(fd_, -static_cast<off_t>(end_ - begin_), SEEK_CUR);
  begin_ = 0;
  end_ = 0;
  block_size_ = kFirstBlock;
}

namespace {

t_line_input &standard_input() {
  static t_line_input input(0);
  return input;
}

// What Readline's own reader does around its read: pending signals are handled before each
// try, EINTR tries again unless a hang-up or termination is pending, and any other failure
// ends the input.
int read_for_readline(FILE *) {
  while (true) {
    rl_check_signals();
    unsigned char byte;
    int got = standard_input().next(byte);
    if (got == 1 && (byte == '\n' || byte == '\r')) drop_undo_list();
    if (got == 1) return byte;
    if (got == 0) return EOF;
    int pending = rl_pending_signal();
    if (errno != EINTR || pending == SIGHUP || pending == SIGTERM)
      return RL_ISSTATE(RL_STATE_READCMD) ? READERR : EOF;
  }
}

// Readline passes its wait only through the setter, which gives back the value it replaces.
int input_available_for_readline() {
  int timeout_us = rl_set_keyboard_input_timeout(0);
  rl_set_keyboard_input_timeout(timeout_us);
  return standard_input().available(timeout_us);
}

// Readline releases a finished line's undo list by searching the whole history for entries that
// point at it, which makes a script of n lines cost n squared. A line typed at the end of the
// history is pointed at by no entry, so its list is released here, before that search.
void drop_undo_list() {
  if (current_history() != nullptr) return;
  while (UNDO_LIST *entry = rl_undo_list) {
    rl_undo_list = entry->next;
    std::free(entry->text);
    std::free(entry);
  }
}

}  // namespace
