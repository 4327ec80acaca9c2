// Searches over the bytes of a buffer-full, 16 bytes at a time: the inner loops of line skipping
// and of token gathering. Each returns the position of the first byte from `pos` on that it looks
// for, or `end` when there is none before it. They read only bytes before `end`: the last
// stretch of fewer than 16 bytes is looked at through the 16 bytes that end at `end`, with the
// ones before `pos` left out of the mask.
#pragma once

#include <cstdint>

#include "textfile/bytes.h"

namespace scan {

using byteclass::chunkSize;
using byteclass::LoadChunk;

// The mask `match` gives for the 32 bytes from `bytes` on, bit 0 for the first.
template <typename Match>
inline std::uint32_t MaskOf32(const std::uint8_t* bytes, Match match) {
  return match(LoadChunk(bytes)) | match(LoadChunk(bytes + chunkSize)) << chunkSize;
}

// The mask `match` gives for the bytes from `pos` on, bit 0 for byte `pos`, over at most 16
// bytes and none at or past `end`. Needs pos < end and end >= 16.
template <typename Match>
inline std::uint32_t MaskFrom(const std::uint8_t* bytes, std::int32_t pos, std::int32_t end,
                              Match match) {
  if (end - pos >= chunkSize) {
    return match(LoadChunk(bytes + pos));
  }
  const std::int32_t start = end - chunkSize;
  return match(LoadChunk(bytes + start)) >> (pos - start);
}

template <typename Match, typename ByteMatch>
inline std::int32_t FindFirst(const std::uint8_t* bytes, std::int32_t pos, std::int32_t end,
                              Match match, ByteMatch byteMatch) {
  if (end < chunkSize) {
    while (pos < end && !byteMatch(bytes[pos])) {
      ++pos;
    }
    return pos;
  }
  // Two chunks at a time while there are 32 bytes: most lines and tokens end within them.
  for (; end - pos >= 2 * chunkSize; pos += 2 * chunkSize) {
    const std::uint32_t mask = MaskOf32(bytes + pos, match);
    if (mask != 0) {
      return pos + static_cast<std::int32_t>(__builtin_ctz(mask));
    }
  }
  for (; pos < end; pos += chunkSize) {
    const std::uint32_t mask = MaskFrom(bytes, pos, end, match);
    if (mask != 0) {
      return pos + static_cast<std::int32_t>(__builtin_ctz(mask));
    }
  }
  return end;
}

// The first byte that is 32 or below: a blank or a 26, which ends a token.
inline std::int32_t FindByteAtMost32(const std::uint8_t* bytes, std::int32_t pos,
                                     std::int32_t end) {
  return FindFirst(
      bytes, pos, end, [](byteclass::Chunk chunk) { return byteclass::AtMost(chunk, 32); },
      [](std::uint8_t b) { return b <= 32; });
}

// The first byte that is a LF, a CR or a 26.
inline std::int32_t FindLineEndOrCtrlZ(const std::uint8_t* bytes, std::int32_t pos,
                                       std::int32_t end) {
  return FindFirst(
      bytes, pos, end, [](byteclass::Chunk chunk) { return byteclass::LineEndBytes(chunk); },
      [](std::uint8_t b) { return b == 10 || b == 13 || b == 26; });
}

}  // namespace scan
