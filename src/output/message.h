// The shell's own messages, each in one write: two processes that share a descriptor never have
// their messages mixed inside a line.
#pragma once

#include <span>
#include <string_view>

// The most pieces one message is made of.
inline constexpr std::size_t kMessagePieces = 8;

// kw_message's writer. Writes the pieces (at most kMessagePieces) as one message: joined on the
// stack, so that no message needs memory, not even the one telling that memory ran out; one longer
// than the pipe's atomic write goes out in one writev of the pieces as they stand. Safe in a signal
// handler and in a vfork child.
void kw_write_message(int fd, std::span<const std::string_view> pieces);

template <typename... Pieces>
void kw_message(int fd, const Pieces &...pieces) {
  static_assert(sizeof...(Pieces) <= kMessagePieces,
                "a message of more pieces than kMessagePieces");
  const std::string_view views[] = {std::string_view(pieces)...};
  kw_write_message(fd, views);
}

// A message on standard error.
template <typename... Pieces>
void kw_error_message(const Pieces &...pieces) {
  kw_message(2, pieces...);
}
