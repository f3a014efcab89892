#include "execution/link.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "cmd/cmd.h"
#include "output/output.h"
#include "utils/unique_fd.h"

namespace {

std::size_t kw_size_of(const std::vector<std::string> &pieces);
bool kw_fits_in_pipe(int write_end, std::size_t size);
bool kw_write_pieces(int fd, const std::vector<std::string> &pieces, t_failure &failure);
bool kw_hand_on_in_memory(const std::vector<std::string> &pieces, t_cmd &next, t_failure &failure);


}  // namespace

int kw_link(t_cmd &cmd, t_cmd &next, t_link &link) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) == -1) return errno;
  link = {ends[0], ends[1]};
  cmd.fd_out.kw_add_fd(ends[1]);
  next.fd_in.kw_add_fd(ends[0]);
  return 0;
}

// A redirection of next's input leaves the link unread: nothing is handed on then.
bool kw_hand_on(const std::vector<std::string> &pieces, const t_link &link, t_cmd &next,
                t_failure &failure) {
  const std::size_t size = kw_size_of(pieces);
  if (size == 0 || next.fd_in.used() != link.read_end) return true;
  if (kw_fits_in_pipe(link.write_end, size))
    return kw_write_pieces(link.write_end, pieces, failure);
  return kw_hand_on_in_memory(pieces, next, failure);
}

namespace {

std::size_t kw_size_of(const std::vector<std::string> &pieces) {
  std::size_t size = 0;
  for (const std::string &piece : pieces) size += piece.size();
  return size;
}

// An empty pipe takes PIPE_BUF bytes in any case; more once its capacity is raised, which the
// system allows up to a limit of its own.
bool kw_fits_in_pipe(int write_end, std::size_t size) {
  if (size <= PIPE_BUF) return true;
  if (size > INT_MAX) return false;
  const int capacity = fcntl(write_end, F_SETPIPE_SZ, static_cast<int>(size));
  return capacity != -1 && static_cast<std::size_t>(capacity) >= size;
}

bool kw_write_pieces(int fd, const std::vector<std::string> &pieces, t_failure &failure) {
  for (const std::string &piece : pieces) {
    if (kw_write_all(fd, piece)) continue;
    failure = {"write", errno};
    return false;
  }
  return true;
}

// The in-memory file takes the read end's place in next's input pair, read from its start.
bool kw_hand_on_in_memory(const std::vector<std::string> &pieces, t_cmd &next, t_failure &failure) {
  t_unique_fd file(memfd_create("pipeline", MFD_CLOEXEC));
  if (file.get() == -1) {
    failure = {"memfd_create", errno};
    return false;
  }
  if (!kw_write_pieces(file.get(), pieces, failure)) return false;
  if (lseek(file.get(), 0, SEEK_SET) == -1) {
    failure = {"lseek", errno};
    return false;
  }
  next.fd_in.set_used(file.release());
  return true;
}

}  // namespace
