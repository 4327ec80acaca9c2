// Searches over the bytes of a buffer-full, 16 bytes at a time where they are there: the inner
// loops of line skipping and of token gathering. Each returns the position of the first byte
// from `pos` on that it looks for, or `end` when there is none before it.
#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace scan {

// The first byte that is a LF, a CR or a 26.
inline std::int32_t FindLineEndOrCtrlZ(const std::uint8_t* bytes, std::int32_t pos,
                                       std::int32_t end) {
  const __m128i lineFeed = _mm_set1_epi8(10);
  const __m128i carriageReturn = _mm_set1_epi8(13);
  const __m128i ctrlZ = _mm_set1_epi8(26);
  for (; pos + 16 <= end; pos += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + pos));
    const __m128i found = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(chunk, lineFeed), _mm_cmpeq_epi8(chunk, carriageReturn)),
        _mm_cmpeq_epi8(chunk, ctrlZ));
    const int mask = _mm_movemask_epi8(found);
    if (mask != 0) {
      return pos + __builtin_ctz(static_cast<unsigned>(mask));
    }
  }
  for (; pos < end; ++pos) {
    const std::uint8_t b = bytes[pos];
    if (b == 10 || b == 13 || b == 26) {
      break;
    }
  }
  return pos;
}

// The first byte that is 32 or below: a blank or a 26, which ends a token.
inline std::int32_t FindByteAtMost32(const std::uint8_t* bytes, std::int32_t pos,
                                     std::int32_t end) {
  const __m128i limit = _mm_set1_epi8(32);
  for (; pos + 16 <= end; pos += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + pos));
    const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(chunk, limit), chunk));
    if (mask != 0) {
      return pos + __builtin_ctz(static_cast<unsigned>(mask));
    }
  }
  while (pos < end && bytes[pos] > 32) {
    ++pos;
  }
  return pos;
}

}  // namespace scan
