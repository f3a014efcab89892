// The search every stage of the line makes for the few characters that mean something to it.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// The place of the first byte that is not 0 among sixteen, read as two words of eight, one of
// which is not 0.
inline std::size_t kw_first_marked_byte(const std::uint64_t (&halves)[2]) {
  const std::size_t half = halves[0] != 0 ? 0 : 1;
  const int before = std::endian::native == std::endian::little ? std::countr_zero(halves[half])
                                                                : std::countl_zero(halves[half]);
  return half * sizeof halves[0] + static_cast<std::size_t>(before) / 8;
}

// The first position from `from` on whose character is one of chars, or the size of s. Sixteen
// bytes are tested at once and the first that matched is read off the result: a long word
// costs a fraction of a test a byte, a short one a single test. The last bytes, fewer than
// sixteen, are tested one at a time.
template <typename... t_chars>
std::size_t kw_find_any(std::string_view s, std::size_t from, t_chars... chars) {
  using t_block = unsigned char __attribute__((vector_size(16)));
  std::size_t i = from;
  for (; i + sizeof(t_block) <= s.size(); i += sizeof(t_block)) {
    t_block block;
    std::memcpy(&block, s.data() + i, sizeof block);
    // All ones in each byte that is one of chars, 0 in the others.
    const auto marks = ((block == static_cast<unsigned char>(chars)) | ...);
    std::uint64_t halves[2];
    std::memcpy(halves, &marks, sizeof halves);
    if ((halves[0] | halves[1]) != 0) return i + kw_first_marked_byte(halves);
  }
  while (i < s.size() && !((s[i] == chars) || ...)) ++i;
  return i;
}
