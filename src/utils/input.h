// Standard input for Readline when it is not a terminal. Readline's own input makes a read and
// two pselect calls per byte; this one reads a seekable input in blocks, a pipe a byte at a time.
#pragma once

#include <cstddef>
#include <string>

// On a non-terminal standard input, Readline reads through a t_line_input of descriptor 0; on a
// terminal it keeps its own input.
void kw_input_setup();
// A here-document was read through the line reader, which reads 42 bytes at a time. Off a
// terminal, what it read past the document goes to the line editor first, a line at a time,
// so the next line starts where the document ended rather than in the middle of a line; a
// here-document of that line still finds the lines after it with the line reader.
void kw_input_after_document();

// Reads one descriptor byte by byte for a line editor, leaving the descriptor just after each
// line it hands out, so that whatever reads the descriptor next (a here-document, a started
// program) gets exactly what follows that line.
class t_line_input {
 public:
  explicit t_line_input(int fd);
  t_line_input(const t_line_input &) = delete;
  t_line_input &operator=(const t_line_input &) = delete;

  // 1 with the next byte, 0 at end of input, -1 when the read failed (errno says why).
  int next(unsigned char &byte);
  // Whether a byte, or the end of input, can be had within timeout_us microseconds.
  bool available(long timeout_us);
  // Hands out what the line reader holds before reading the descriptor again.
  void read_line_reader_first() { line_reader_first_ = true; }

 private:
  bool next_from_line_reader(unsigned char &byte);
  int next_from_block(unsigned char &byte);
  void give_back_rest();

  static constexpr std::size_t kFirstBlock = 512;
  static constexpr std::size_t kLargestBlock = 64 * 1024;
  int fd_;
  bool seekable_;
  // Each line starts with a small block, so short lines cost little of what is read and given
  // back; blocks double while one line goes on, so a long line costs linear time.
  std::size_t block_size_ = kFirstBlock;
  unsigned char block_[kLargestBlock];
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool line_reader_first_ = false;
  std::string from_line_reader_;  // one line taken from the line reader, being handed out
  std::size_t from_line_reader_at_ = 0;
};
