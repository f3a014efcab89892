// The shell's reader of lines: of its standard input (command lines off a terminal, documents
// everywhere), of a script file and of a command string. It never takes from the input a byte
// the shell does not use, so a program started from a script reads exactly what follows its own
// line.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "utils/drop_watch.h"
#include "utils/reading_fd.h"
#include "utils/unique_fd.h"

// How a read ended.
enum class t_read { line, end, interrupted };

struct t_line_request {
  // The descriptor read, fetched anew for every call: Ctrl-C may take it away meanwhile.
  const t_reading_fd *fd = nullptr;
  // Tells when a key drops the line being read; none where no key does.
  const t_drop_watch *drop = nullptr;
};

// A line ends at "\n", at "\r" or at the pair "\r\n", which is one line end: scripts written
// elsewhere end their lines with the pair, and a terminal's Enter gives "\r" where the line
// editor had it (there a "\n" after it is an Enter of its own).
//
// Reads lines from one descriptor in blocks, and puts the descriptor back just after the last
// line handed out when asked to: a seekable input by seeking back, a pipe by reading exactly
// what was used of a copy taken with tee(2), a stream socket likewise with a peek. A terminal
// hands out what was typed and a packet socket a packet at a time: neither can take back what
// the last line left, which stays here for the next lines. Other devices are read a byte at a
// time, and so is any input that cannot be looked into after all.
class t_input_reader {
 public:
  explicit t_input_reader(int fd);
  // Lines of text held in memory, which must outlive the reader: a command string.
  explicit t_input_reader(std::string_view text);
  t_input_reader(const t_input_reader &) = delete;
  t_input_reader &operator=(const t_input_reader &) = delete;

  // Appends the next line to line, without its end and its 0 bytes. t_read::end when the input
  // ended first (line then holds the last bytes, if any); t_read::interrupted when the request's
  // descriptor was taken away or its line dropped (line holds what was read so far).
  t_read read_line(std::string &line, const t_line_request &request);
  // Passes over the rest of a line without keeping it; matched tells whether the whole line,
  // kept_part first, was exactly text. Allocates nothing but the room for a packet larger than
  // any before; a packet that finds no room is passed over with the line.
  t_read skip_line(std::string_view kept_part, std::string_view text, bool &matched,
                   const t_line_request &request);
  // Puts the descriptor just after the last line handed out.
  void give_back();
  // Whether the descriptor is a pipe or a stream socket: a script read from one shares it with
  // the programs that read the same input.
  bool reads_stream() const { return kind_ == t_kind::pipe || kind_ == t_kind::socket; }
  // Whether this reads a text, and has handed out all of it.
  bool text_ended() const { return kind_ == t_kind::text && used_ == end_; }
  // The next byte read but not handed out (bytes typed ahead at a terminal), if any.
  std::optional<unsigned char> take_byte();
  // Bytes typed at a terminal that were read elsewhere, which came before those not handed out
  // yet: handed out first. What finds no room is lost, as keys typed past a terminal's own buffer
  // are.
  void keep_typed(std::string_view bytes);

 private:
  // ended: nothing more is read, since what the input holds now cannot be told apart from what
  // was handed out already.
  enum class t_kind { unknown, seekable, pipe, socket, packets, terminal, device, text, ended };

  template <typename Take>
  t_read scan_line(const t_line_request &request, Take take);
  t_read fill(const t_line_request &request);
  ssize_t load(int fd, const t_line_request &request);
  ssize_t load_without_waiting(int fd);
  ssize_t copy_from_pipe(int fd);
  ssize_t take_packet(int fd);
  void make_room_for_packet(std::size_t size, int fd);
  ssize_t read_bytewise();
  void pass_newline_after_return();
  void look_past_return();
  void consume_used();
  t_kind kind_of_descriptor() const;

  static constexpr std::size_t kFirstBlock = 4 * 1024;
  static constexpr std::size_t kLargestBlock = 64 * 1024;
  int fd_;
  // Looked at once: the shell never puts another descriptor in its place.
  t_kind kind_ = t_kind::unknown;
  std::size_t block_size_ = kFirstBlock;
  // The private pipe a pipe's bytes are copied into by tee; made at the first need.
  t_unique_fd copy_read_;
  t_unique_fd copy_write_;
  std::unique_ptr<char[]> block_;
  // Grows beyond the largest block only for a packet that needs it.
  std::size_t capacity_ = kLargestBlock;
  // What the lines are cut from: the block, or the text.
  const char *bytes_;
  std::size_t used_ = 0;  // bytes of the block handed out
  std::size_t end_ = 0;   // bytes in the block
  // The last line handed out ended at a "\r" that ended the block: a "\n" that comes first
  // next belongs to that line end.
  bool after_return_ = false;
};
