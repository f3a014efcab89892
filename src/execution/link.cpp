/*
 * Carries one command's output to the next one in a pipeline. The pipe is made before the left
 * command runs, and a built-in's gathered pieces are put in only after it is done, while the
 * reader has yet to start. Their total size is therefore measured first, and it decides between
 * the pipe and a file in memory.
 */
#include "execution/link.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "cmd/cmd.h"
#include "output/output.h"
#include "utils/pipe_room.h"
#include "utils/unique_fd.h"

namespace {

std::size_t kw_size_of(const std::vector<std::string> &pieces);
bool kw_write_pieces(int fd, const std::vector<std::string> &pieces, t_failure &failure);
bool kw_hand_on_in_memory(const std::vector<std::string> &pieces, t_cmd &next, t_failure &failure);

}  // namespace

int kw_link(t_cmd &cmd, t_cmd &next) {
  int ends[2];
  // Close-on-exec keeps stray copies of both ends out of started programs: a write end left open
  // in one would keep the reader from seeing the end of its input.
  if (pipe2(ends, O_CLOEXEC) == -1) return errno;
  next.fd_in.piped.reset(ends[0]);
  cmd.fd_out.piped.reset(ends[1]);
  return 0;
}

// A redirection of next's input leaves the pipe unread: nothing is handed on then.
bool kw_hand_on(const std::vector<std::string> &pieces, const t_cmd &cmd, t_cmd &next,
                t_failure &failure) {
  const std::size_t size = kw_size_of(pieces);
  if (size == 0 || next.fd_in.redirected) return true;
  const int write_end = cmd.fd_out.piped.get();
  // The shell still holds the read end in next, so this write meets no broken pipe.
  if (kw_fits_in_pipe(write_end, size)) return kw_write_pieces(write_end, pieces, failure);
  return kw_hand_on_in_memory(pieces, next, failure);
}

namespace {

std::size_t kw_size_of(const std::vector<std::string> &pieces) {
  std::size_t size = 0;
  for (const std::string &piece : pieces) size += piece.size();
  return size;
}

bool kw_write_pieces(int fd, const std::vector<std::string> &pieces, t_failure &failure) {
  for (const std::string &piece : pieces) {
    if (kw_write_all(fd, piece)) continue;
    failure = {"write", errno};
    return false;
  }
  return true;
}

// The in-memory file takes the read end's place in next's input, read from its start.
bool kw_hand_on_in_memory(const std::vector<std::string> &pieces, t_cmd &next, t_failure &failure) {
  t_unique_fd file(memfd_create("pipeline", MFD_CLOEXEC));
  if (file.get() == -1) {
    failure = {"memfd_create", errno};
    return false;
  }
  if (!kw_write_pieces(file.get(), pieces, failure)) return false;
  // Writing left the offset after the last byte, where next would read nothing.
  if (lseek(file.get(), 0, SEEK_SET) == -1) {
    failure = {"lseek", errno};
    return false;
  }
  next.fd_in.piped = std::move(file);
  return true;
}

}  // namespace
