// Byte classification for 64-bit ARM processors, with NEON (always there on them). Only the
// operations of this family's instructions live here, the same names as in x86/bytes.h: a chunk
// of 16 bytes, its load, the classes of its bytes as bit masks, byte-wise operations on whole
// chunks, and the value of a run of digits. The reading rules that use them are in the files
// above, once for every family.
#pragma once

#include <arm_neon.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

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

// The place of the lowest set bit of a nonzero mask of 32 or 64 bits, as an offset to add to a
// pointer.
template <typename Mask>
[[gnu::always_inline]] inline std::size_t LowestBitAt(Mask mask) {
  static_assert(std::is_same_v<Mask, std::uint32_t> || std::is_same_v<Mask, std::uint64_t>);
  return static_cast<std::size_t>(std::countr_zero(mask));
}

// The digit values of the `length` (1 to 16) bytes that end just in front of `last`, in the last
// `length` bytes of a chunk, the others 0. Needs 16 readable bytes in front of `last`.
[[gnu::always_inline]] inline uint8x16_t DigitRun(const std::uint8_t* last, std::size_t length) {
  const uint8x16_t index = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  const uint8x16_t inRun = vcgeq_u8(index, vdupq_n_u8(static_cast<std::uint8_t>(16 - length)));
  return vandq_u8(vsubq_u8(LoadChunk(last - 16), vdupq_n_u8('0')), inRun);
}

// The value of the digits of a run as DigitRun gives them: pairs of digits in 16-bit lanes,
// groups of four in 32-bit lanes and the two halves of eight in 64-bit lanes, and last the high
// half times 10^8 plus the low half.
[[gnu::always_inline]] inline std::uint64_t RunValue(uint8x16_t digits) {
  const uint8x16_t tenAndOne = {10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1};
  const uint16x8_t pairs = vpaddlq_u8(vmulq_u8(digits, tenAndOne));  // up to 99
  const uint16x8_t hundredAndOne = {100, 1, 100, 1, 100, 1, 100, 1};
  const uint32x4_t fours = vpaddlq_u16(vmulq_u16(pairs, hundredAndOne));  // up to 9999
  const uint32x4_t tenThousandAndOne = {10000, 1, 10000, 1};
  const uint64x2_t halves = vpaddlq_u32(vmulq_u32(fours, tenThousandAndOne));  // up to 10^8 - 1
  return vgetq_lane_u64(halves, 0) * 100000000 + vgetq_lane_u64(halves, 1);
}

// The value of a run of 1 to 16 decimal digits that ends just in front of `last`. Needs 16
// readable bytes in front of `last`.
[[gnu::always_inline]] inline std::uint64_t DigitRunValue(const std::uint8_t* last,
                                                          std::size_t length) {
  return RunValue(DigitRun(last, length));
}

// Bit i set when byte i of the chunk is above 32: no blank, with a 26 counted among the blanks.
inline std::uint32_t Above32(Chunk chunk) {
  return MaskOf(vcgtq_u8(chunk, vdupq_n_u8(32)));
}

// Bit i set when byte i of the chunk is 10 to 26: a LF, a CR, a 26, or a control byte between
// them.
inline std::uint32_t TenTo26(Chunk chunk) {
  return MaskOf(vcleq_u8(vsubq_u8(chunk, vdupq_n_u8(10)), vdupq_n_u8(16)));
}

// Whether the runs of `length1` and `length2` (1 to 16) bytes that end just in front of `last1`
// and `last2` are all decimal digits: no digit value above 9 (a byte below "0" wraps round to
// 208 or more). Needs 16 readable bytes in front of each `last`.
[[gnu::always_inline]] inline bool TwoDigitRuns(const std::uint8_t* last1, std::size_t length1,
                                                const std::uint8_t* last2, std::size_t length2) {
  return vmaxvq_u8(vmaxq_u8(DigitRun(last1, length1), DigitRun(last2, length2))) <= 9;
}

// The values of two runs of 1 to 16 decimal digits, each ending just in front of its `last`.
// Needs 16 readable bytes in front of each `last`.
[[gnu::always_inline]] inline void TwoDigitRunValues(const std::uint8_t* last1,
                                                     std::int32_t length1,
                                                     const std::uint8_t* last2,
                                                     std::int32_t length2,
                                                     std::uint64_t (&values)[2]) {
  values[0] = DigitRunValue(last1, static_cast<std::size_t>(length1));
  values[1] = DigitRunValue(last2, static_cast<std::size_t>(length2));
}

// Two magnitudes of at most 2147483648 with their signs (1 or 0 for a "-") as one word: the first
// value in the low 32 bits, the second in the high 32. With n the sign, (m ^ -n) + n is -m or m.
inline std::uint64_t SignedPair(std::uint64_t magnitude1, std::uint32_t negative1,
                                std::uint64_t magnitude2, std::uint32_t negative2) {
  const auto signedValue = [](std::uint64_t magnitude, std::uint32_t negative) {
    return std::uint64_t{(static_cast<std::uint32_t>(magnitude) ^ (0u - negative)) + negative};
  };
  return signedValue(magnitude1, negative1) | signedValue(magnitude2, negative2) << 32;
}

// The signed values of two runs of 1 to 8 decimal digits, each ending just in front of its
// `last`, as on x86: the first run's `bytes1` (1 to 9) count its "-" too, if it has one; the
// second run's `length2` (1 to 8) are its digits; `signs` is the pair of signs. The first value
// in the low 32 bits, the second in the high 32. Needs 16 readable bytes in front of each `last`.
[[gnu::always_inline]] inline std::uint64_t TwoShortNumberValues(const std::uint8_t* last1,
                                                                 std::size_t bytes1,
                                                                 const std::uint8_t* last2,
                                                                 std::size_t length2,
                                                                 std::ptrdiff_t signs) {
  const std::uint32_t negative1 = FirstNegative(signs);
  const std::uint32_t negative2 = SecondNegative(signs);
  return SignedPair(DigitRunValue(last1, static_cast<std::uint32_t>(bytes1 - negative1)), negative1,
                    DigitRunValue(last2, static_cast<std::uint32_t>(length2)), negative2);
}

// The pair of signs that TwoCheckedShortSignedDigitRunValues takes: the "or" of these for the
// numbers with a "-", as on x86.
inline constexpr std::uint8_t firstMinus = 16;
inline constexpr std::uint8_t secondMinus = 32;

// Whether the digit values `values` (DigitRun's) are those of a run of decimal digits whose
// bytes in front of its last eight are all "0", so that its magnitude is below 10^8, as on x86.
[[gnu::always_inline]] inline bool ShortDigitValues(uint8x16_t values) {
  return vmaxv_u8(vget_low_u8(values)) == 0 && vmaxv_u8(vget_high_u8(values)) <= 9;
}

// The signed values of two runs of 1 to 16 bytes, each ending just in front of its `last`, when
// all their bytes are decimal digits and those in front of each run's last eight are all "0", so
// that both magnitudes are below 10^8: the first value in the low 32 bits of `both`, the second
// in the high 32; false otherwise. `signs` holds firstMinus and secondMinus for the numbers with
// a "-". Needs 16 readable bytes in front of each `last`.
[[gnu::always_inline]] inline bool TwoCheckedShortSignedDigitRunValues(
    const std::uint8_t* last1, std::size_t length1, const std::uint8_t* last2, std::size_t length2,
    std::size_t signs, std::uint64_t& both) {
  const uint8x16_t run1 = DigitRun(last1, length1);
  const uint8x16_t run2 = DigitRun(last2, length2);
  if (!ShortDigitValues(vmaxq_u8(run1, run2))) {
    return false;
  }
  both = SignedPair(RunValue(run1), (signs & firstMinus) != 0, RunValue(run2),
                    (signs & secondMinus) != 0);
  return true;
}

// The signed values of two runs of 1 to 16 decimal digits, when both are in -2147483648 to
// 2147483647: the first in the low 32 bits of `both`, the second in the high 32; `signs` is the
// pair of signs (see FirstNegative).
[[gnu::always_inline]] inline bool TwoLongDigitRunValues(const std::uint8_t* last1,
                                                         std::size_t length1,
                                                         const std::uint8_t* last2,
                                                         std::size_t length2, std::ptrdiff_t signs,
                                                         std::uint64_t& both) {
  const std::uint32_t negative1 = FirstNegative(signs);
  const std::uint32_t negative2 = SecondNegative(signs);
  const std::uint64_t magnitude1 = DigitRunValue(last1, length1);
  const std::uint64_t magnitude2 = DigitRunValue(last2, length2);
  if (magnitude1 > 2147483647u + negative1 || magnitude2 > 2147483647u + negative2) {
    return false;
  }
  both = SignedPair(magnitude1, negative1, magnitude2, negative2);
  return true;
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

// `counts` less `matches` in each byte, a comparison's 255 being -1: one more in each count
// where the comparison matched. The bytes are taken as signed and held at 127, which no count
// of a tally reaches. The processor's held subtraction stands here rather than the plain one
// because the compiler leaves it where it is written: a long run of plain subtractions it
// regroups into one sum at the end, which keeps every comparison in a register until then.
inline Chunk CountMatches(Chunk counts, Chunk matches) {
  return vreinterpretq_u8_s8(vqsubq_s8(vreinterpretq_s8_u8(counts), vreinterpretq_s8_u8(matches)));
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
