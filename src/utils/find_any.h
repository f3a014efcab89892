// The search every stage of the line makes for the few characters that mean something to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// The first position from `from` on whose character is one of chars, or the size of s. Sixteen
// bytes are tested at once: a long word of other characters costs a fraction of a test a byte,
// and a short line no more than a test a byte.
template <typename... t_chars>
std::size_t kw_find_any(std::string_view s, std::size_t from, t_chars... chars) {
  using t_block = unsigned char __attribute__((vector_size(16)));
  std::size_t i = from;
  for (; i + sizeof(t_block) <= s.size(); i += sizeof(t_block)) {
    t_block block;
    std::memcpy(&block, s.data() + i, sizeof block);
    const auto hits = ((block == static_cast<unsigned char>(chars)) | ...);
    std::uint64_t halves[2];
    std::memcpy(halves, &hits, sizeof halves);
    if ((halves[0] | halves[1]) != 0) break;
  }
  while (i < s.size() && !((s[i] == chars) || ...)) ++i;
  return i;
}
