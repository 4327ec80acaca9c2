// Byte classification for 64-bit ARM processors, with NEON (always there on them). Only the
// operations of this family's instructions live here, the same names as in x86/bytes.h: a chunk
// of 16 bytes, its load, the classes of its bytes as bit masks, the tally of a buffer-full's
// line ends, and the value of a run of digits. The reading rules that use them are in the files
// above, once for every family.
#pragma once

#include <arm_neon.h>

#include <cstdint>

namespace byteclass {

inline constexpr std::int32_t chunkSize = 16;

using Chunk = uint8x16_t;

inline Chunk LoadChunk(const std::uint8_t* bytes) {
  return vld1q_u8(bytes);
}

// The bit mask of a comparison's result (each byte 0 or 255), bit i for byte i. NEON has no
// single instruction for it: each byte keeps its own bit, and each half's eight are added up.
inline std::uint32_t MaskOf(uint8x16_t comparison) {
  const uint8x16_t bits = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
  const uint8x16_t kept = vandq_u8(comparison, bits);
  return std::uint32_t{vaddv_u8(vget_low_u8(kept))} | std::uint32_t{vaddv_u8(vget_high_u8(kept))}
                                                          << 8;
}

// Bit i set when byte i of the chunk is at most `limit`.
inline std::uint32_t AtMost(Chunk chunk, std::uint8_t limit) {
  return MaskOf(vcleq_u8(chunk, vdupq_n_u8(limit)));
}

// Bit i set when byte i of the chunk is `value`.
inline std::uint32_t Equal(Chunk chunk, std::uint8_t value) {
  return MaskOf(vceqq_u8(chunk, vdupq_n_u8(value)));
}

// Bit i set when byte i of the chunk is 32 or below but not 26: a blank, which a read passes
// over in front of a number and which ends one.
inline std::uint32_t Blanks(Chunk chunk) {
  return MaskOf(vbicq_u8(vcleq_u8(chunk, vdupq_n_u8(32)), vceqq_u8(chunk, vdupq_n_u8(26))));
}

// Bit i set when byte i of the chunk is a decimal digit: "0" to "9", less "0", are the only
// bytes that become 0 to 9.
inline std::uint32_t Digits(Chunk chunk) {
  return MaskOf(vcleq_u8(vsubq_u8(chunk, vdupq_n_u8('0')), vdupq_n_u8(9)));
}

// Bit i set when byte i of the chunk is a LF, a CR or a 26: where a line end search stops.
inline std::uint32_t LineEndBytes(Chunk chunk) {
  return MaskOf(vorrq_u8(vorrq_u8(vceqq_u8(chunk, vdupq_n_u8(10)), vceqq_u8(chunk, vdupq_n_u8(13))),
                         vceqq_u8(chunk, vdupq_n_u8(26))));
}

// The value of a run of 1 to 16 decimal digits that ends just in front of `last`: the digit
// values in the last `length` bytes of a chunk, the others 0, then pairs of digits in 16-bit
// lanes, groups of four in 32-bit lanes and the two halves of eight in 64-bit lanes, and last
// the high half times 10^8 plus the low half. Needs 16 readable bytes in front of `last`.
[[gnu::always_inline]] inline std::uint64_t DigitRunValue(const std::uint8_t* last,
                                                          std::int32_t length) {
  const uint8x16_t index = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  const uint8x16_t inRun = vcgeq_u8(index, vdupq_n_u8(static_cast<std::uint8_t>(16 - length)));
  const uint8x16_t digits = vandq_u8(vsubq_u8(LoadChunk(last - 16), vdupq_n_u8('0')), inRun);
  const uint8x16_t tenAndOne = {10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1};
  const uint16x8_t pairs = vpaddlq_u8(vmulq_u8(digits, tenAndOne));  // up to 99
  const uint16x8_t hundredAndOne = {100, 1, 100, 1, 100, 1, 100, 1};
  const uint32x4_t fours = vpaddlq_u16(vmulq_u16(pairs, hundredAndOne));  // up to 9999
  const uint32x4_t tenThousandAndOne = {10000, 1, 10000, 1};
  const uint64x2_t halves = vpaddlq_u32(vmulq_u32(fours, tenThousandAndOne));  // up to 10^8 - 1
  return vgetq_lane_u64(halves, 0) * 100000000 + vgetq_lane_u64(halves, 1);
}

// The values of two runs of 1 to 16 decimal digits, each ending just in front of its `last`.
// Needs 16 readable bytes in front of each `last`.
[[gnu::always_inline]] inline void TwoDigitRunValues(const std::uint8_t* last1,
                                                     std::int32_t length1,
                                                     const std::uint8_t* last2,
                                                     std::int32_t length2,
                                                     std::uint64_t (&values)[2]) {
  values[0] = DigitRunValue(last1, length1);
  values[1] = DigitRunValue(last2, length2);
}

// Whether one of `count` (0 to 256) bytes from `bytes` on is a 26 or a CR with no LF right behind
// it: the exact test, 16 bytes a step, for a run that TallyLines' quick test flags.
[[gnu::always_inline]] inline bool HasOddLineEndByte(const std::uint8_t* bytes,
                                                     std::int32_t count) {
  uint8x16_t odd = vdupq_n_u8(0);
  const auto gather = [&](std::int32_t at, uint8x16_t keep) {
    const uint8x16_t chunk = LoadChunk(bytes + at);
    const uint8x16_t loneReturn = vbicq_u8(vceqq_u8(chunk, vdupq_n_u8(13)),
                                           vceqq_u8(LoadChunk(bytes + at + 1), vdupq_n_u8(10)));
    odd = vorrq_u8(odd, vandq_u8(keep, vorrq_u8(loneReturn, vceqq_u8(chunk, vdupq_n_u8(26)))));
  };
  std::int32_t at = 0;
  for (; count - at >= chunkSize; at += chunkSize) {
    gather(at, vdupq_n_u8(255));
  }
  if (at < count) {
    gather(at, LoadChunk(firstBytesMask + chunkSize - (count - at)));
  }
  return vmaxvq_u8(odd) != 0;
}

// The line ends of `count` (0 to 256) bytes from `bytes` on, as a line skip sees them: how many
// are LF, or irregularLines when one is a 26 or a CR with no LF right behind it (the byte behind
// the last of them is looked at too, and 16 bytes behind that must be readable).
//
// One pass with one comparison a chunk: the chunk one byte further on against LF. Subtracting
// that comparison (255, that is -1, at a LF) counts the LFs of bytes 1 to `count` per lane (at
// most 16 a lane); byte 0 and the byte behind are set right at the end. Adding it to the chunk
// itself, less 13, gives each byte a value that is at most 13 for a 26 (12 or 13) and for a CR
// with no LF behind it (0), not for a CR LF (255), and else only for the control bytes 14 to 27,
// which a text of lines does not hold: the least of these values is the quick test, and only a
// run that it flags is looked at again by the exact one.
[[gnu::always_inline]] inline std::int32_t TallyLines(const std::uint8_t* bytes,
                                                      std::int32_t count) {
  const uint8x16_t lineFeed = vdupq_n_u8(10);
  const uint8x16_t less13 = vdupq_n_u8(256 - 13);
  uint8x16_t lineFeeds = vdupq_n_u8(0);
  uint8x16_t least = vdupq_n_u8(255);
  // The LFs behind the bytes of a chunk, and the values of the quick test.
  const auto lineFeedsBehind = [&](const std::uint8_t* chunk) {
    return vceqq_u8(LoadChunk(chunk + 1), lineFeed);
  };
  const auto values = [&](const std::uint8_t* chunk, uint8x16_t lfBehind) {
    return vaddq_u8(vaddq_u8(LoadChunk(chunk), less13), lfBehind);
  };
  // The 32 bytes from `at` folded into one chunk: the least value, and the LF comparisons added
  // up (-2 in a lane at most).
  struct Fold {
    uint8x16_t least;
    uint8x16_t lineFeeds;
  };
  const auto fold = [&](const std::uint8_t* at) {
    const uint8x16_t lf1 = lineFeedsBehind(at);
    const uint8x16_t lf2 = lineFeedsBehind(at + chunkSize);
    return Fold{vminq_u8(values(at, lf1), values(at + chunkSize, lf2)), vaddq_u8(lf1, lf2)};
  };
  // The bytes in steps of 64 up to the last multiple of 64, then 32 and 16 of them when that
  // many are left, then the last 1 to 15.
  const std::uint8_t* at = bytes;
  for (const std::uint8_t* const stop = bytes + (count & -4 * chunkSize); at != stop;
       at += 4 * chunkSize) {
    const Fold first = fold(at);
    const Fold second = fold(at + 2 * chunkSize);
    least = vminq_u8(least, vminq_u8(first.least, second.least));
    lineFeeds = vsubq_u8(lineFeeds, vaddq_u8(first.lineFeeds, second.lineFeeds));
  }
  if ((count & 2 * chunkSize) != 0) {
    const Fold first = fold(at);
    least = vminq_u8(least, first.least);
    lineFeeds = vsubq_u8(lineFeeds, first.lineFeeds);
    at += 2 * chunkSize;
  }
  if ((count & chunkSize) != 0) {
    const uint8x16_t lf = lineFeedsBehind(at);
    least = vminq_u8(least, values(at, lf));
    lineFeeds = vsubq_u8(lineFeeds, lf);
    at += chunkSize;
  }
  if (const std::int32_t left = count & (chunkSize - 1); left != 0) {
    // The lanes past `count` count no LF and pass the quick test.
    const uint8x16_t keep = LoadChunk(firstBytesMask + chunkSize - left);
    const uint8x16_t lf = vandq_u8(keep, lineFeedsBehind(at));
    least = vminq_u8(least, vornq_u8(values(at, lf), keep));
    lineFeeds = vsubq_u8(lineFeeds, lf);
  }
  const std::int32_t found =
      static_cast<std::int32_t>(vaddlvq_u8(lineFeeds)) + (bytes[0] == 10) - (bytes[count] == 10);
  const bool flagged = vminvq_u8(least) <= 13;
  return flagged && HasOddLineEndByte(bytes, count) ? irregularLines : found;
}

}  // namespace byteclass
