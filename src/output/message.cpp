/*
 * Writes nothing until every piece is in the stack buffer, so a message that outgrows it still
 * goes out from its first piece, through writev.
 */
#include "output/message.h"

#include <limits.h>
#include <sys/uio.h>

#include <array>
#include <cstring>

#include "output/output.h"

namespace {

void write_pieces(int fd, std::span<const std::string_view> pieces) {
  // More than kMessagePieces pieces would overrun this array.
  std::array<iovec, kMessagePieces> vector{};
  std::size_t count = 0;
  for (std::string_view piece : pieces)
    vector[count++] = iovec{const_cast<char *>(piece.data()), piece.size()};
  kw_write_all(fd, std::span<iovec>(vector.data(), count));
}

}  // namespace

void kw_write_message(int fd, std::span<const std::string_view> pieces) {
  char joined[PIPE_BUF];
  std::size_t size = 0;
  for (std::string_view piece : pieces) {
    if (piece.empty()) continue;
    // The subtraction cannot wrap, as size stays within the buffer: with 4000 of 4096 bytes used,
    // 97 more do not fit.
    if (piece.size() > sizeof joined - size) {
      write_pieces(fd, pieces);
      return;
    }
    std::memcpy(joined + size, piece.data(), piece.size());
    size += piece.size();
  }
  kw_write_all(fd, std::string_view(joined, size));
}
