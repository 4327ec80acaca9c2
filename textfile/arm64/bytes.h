// Byte classification for 64-bit ARM processors, with NEON (always there on them). Only the
// operations of this family's instructions live here, the same names as in x86/bytes.h: a chunk
// of 16 bytes, its load, the classes of its bytes as bit masks, byte-wise operations on whole
// chunks, and the value of a run of digits. The reading rules that use them are in the files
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

// The byte-wise operations on whole chunks that the tally of line ends uses
// (textfile/line_tally.h).
inline Chunk Splat(std::uint8_t value) {
  return vdupq_n_u8(value);
}

// 255 in each byte of the chunk that is `value`, 0 in the others.
inline Chunk Matches(Chunk chunk, std::uint8_t value) {
  return vceqq_u8(chunk, vdupq_n_u8(value));
}

inline Chunk AddBytes(Chunk a, Chunk b) {
  return vaddq_u8(a, b);
}

inline Chunk SubtractBytes(Chunk a, Chunk b) {
  return vsubq_u8(a, b);
}

inline Chunk LeastBytes(Chunk a, Chunk b) {
  return vminq_u8(a, b);
}

// The bytes of the chunk where `keep` is 255 and 0 where it is 0; or 255 where it is 0.
inline Chunk KeptBytes(Chunk chunk, Chunk keep) {
  return vandq_u8(chunk, keep);
}

inline Chunk FilledOutside(Chunk chunk, Chunk keep) {
  return vornq_u8(chunk, keep);
}

// The sum of the 16 bytes.
inline std::int32_t ByteSum(Chunk chunk) {
  return static_cast<std::int32_t>(vaddlvq_u8(chunk));
}

}  // namespace byteclass
