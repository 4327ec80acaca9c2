// The byte classification of the reading fast paths, one implementation per processor family
// with the same operations and names: SSE2 on x86 (the Linux and both Windows programs), NEON
// on 64-bit ARM. The build's processor chooses; nothing else includes an intrinsics header.
#pragma once

#include <cstddef>
#include <cstdint>

namespace byteclass {

// 16 bytes of 255, then 16 of 0: the 16 from 16 - n on keep the first n bytes of a chunk.
alignas(16) inline constexpr std::uint8_t firstBytesMask[32] = {
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0};

// The pair of signs of two numbers as the line steps' conversions take it: -1, less 1 for the
// first number's "-" (`negative1` 1 or 0), plus twice the second's: -2 to 1, a value for each
// pair.
constexpr std::ptrdiff_t SignPair(std::size_t negative1, std::size_t negative2) {
  return static_cast<std::ptrdiff_t>(2 * negative2) - 1 - static_cast<std::ptrdiff_t>(negative1);
}

// The two signs again from a pair of them: the first number has a "-" when `signs` is even, the
// second when it is 0 or 1.
constexpr std::uint32_t FirstNegative(std::ptrdiff_t signs) {
  return static_cast<std::uint32_t>(~signs & 1);
}
constexpr std::uint32_t SecondNegative(std::ptrdiff_t signs) {
  return signs >= 0 ? 1 : 0;
}
static_assert(FirstNegative(SignPair(1, 0)) == 1 && SecondNegative(SignPair(1, 0)) == 0 &&
              FirstNegative(SignPair(0, 1)) == 0 && SecondNegative(SignPair(0, 1)) == 1 &&
              FirstNegative(SignPair(1, 1)) == 1 && SecondNegative(SignPair(1, 1)) == 1 &&
              FirstNegative(SignPair(0, 0)) == 0 && SecondNegative(SignPair(0, 0)) == 0);

}  // namespace byteclass

#if defined(__aarch64__)
#include "textfile/arm64/bytes.h"
#elif defined(__SSE2__)
#include "textfile/x86/bytes.h"
#else
#error "no byte classification for this processor: textfile/x86 and textfile/arm64 have one each"
#endif
