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
inline std::ptrdiff_t SignPair(std::size_t negative1, std::size_t negative2) {
  return static_cast<std::ptrdiff_t>(2 * negative2) - 1 - static_cast<std::ptrdiff_t>(negative1);
}

}  // namespace byteclass

#if defined(__aarch64__)
#include "textfile/arm64/bytes.h"
#elif defined(__SSE2__)
#include "textfile/x86/bytes.h"
#else
#error "no byte classification for this processor: textfile/x86 and textfile/arm64 have one each"
#endif
