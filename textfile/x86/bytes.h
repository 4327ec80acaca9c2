// Byte classification for x86 processors, with SSE2 (always there on x86-64, and on every
// processor the 32-bit Windows program runs on). Only the operations of this family's
// instructions live here, the same names as in arm64/bytes.h: a chunk of 16 bytes, its load,
// the classes of its bytes as bit masks, byte-wise operations on whole chunks, and the value
// of a run of digits. The reading rules that use them are in the files above, once for every
// family.
#pragma once

#include <emmintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace byteclass {

inline constexpr std::int32_t chunkSize = 16;

using Chunk = __m128i;

inline Chunk LoadChunk(const std::uint8_t* bytes) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

// Bit i set when byte i of the chunk is at most `limit`: `limit` taken off it, held at 0, leaves
// 0.
inline std::uint32_t AtMost(Chunk chunk, std::uint8_t limit) {
  const __m128i over = _mm_subs_epu8(chunk, _mm_set1_epi8(static_cast<char>(limit)));
  return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(over, _mm_setzero_si128())));
}

// Bit i set when byte i of the chunk is `value`.
inline std::uint32_t Equal(Chunk chunk, std::uint8_t value) {
  return static_cast<std::uint32_t>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(static_cast<char>(value)))));
}

// Bit i set when byte i of the chunk is 32 or below but not 26: a blank, which a read passes
// over in front of a number and which ends one.
inline std::uint32_t Blanks(Chunk chunk) {
  const __m128i atMost32 = _mm_cmpeq_epi8(_mm_min_epu8(chunk, _mm_set1_epi8(32)), chunk);
  return static_cast<std::uint32_t>(
      _mm_movemask_epi8(_mm_andnot_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(26)), atMost32)));
}

// Bit i set when byte i of the chunk is a decimal digit. Adding 0x46 takes "0" to "9", and only
// them, to 0x76 to 0x7F, the ten largest signed byte values.
inline std::uint32_t Digits(Chunk chunk) {
  return static_cast<std::uint32_t>(_mm_movemask_epi8(
      _mm_cmpgt_epi8(_mm_add_epi8(chunk, _mm_set1_epi8(0x46)), _mm_set1_epi8(0x75))));
}

// Bit i set when byte i of the chunk is a LF, a CR or a 26: where a line end search stops.
inline std::uint32_t LineEndBytes(Chunk chunk) {
  return Equal(chunk, 10) | Equal(chunk, 13) | Equal(chunk, 26);
}

// The place of the lowest set bit of a nonzero mask of 32 or 64 bits, as an offset to add to a
// pointer. GCC's builtin gives an int, which it widens with an instruction of its own wherever
// the place meets a pointer; on x86-64 a bsf of the mask's own width writes the whole register
// (one of 32 bits clears the upper half), so it needs none.
template <typename Mask>
[[gnu::always_inline]] inline std::size_t LowestBitAt(Mask mask) {
  static_assert(std::is_same_v<Mask, std::uint32_t> || std::is_same_v<Mask, std::uint64_t>);
#if defined(__x86_64__)
  std::size_t at;
  if constexpr (sizeof(Mask) == 4) {
    asm("bsf %1, %k0" : "=r"(at) : "rm"(mask) : "cc");
  } else {
    asm("bsf %1, %0" : "=r"(at) : "rm"(mask) : "cc");
  }
  return at;
#else
  return static_cast<std::size_t>(std::countr_zero(mask));
#endif
}

// 16 bytes of 0, then 16 of 255: the 16 from `length` on keep the last `length` bytes of a chunk.
alignas(16) inline constexpr std::uint8_t lastBytesMask[32] = {
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};

// The digit values of the `length` (1 to 16) digits that end just in front of `last`, in the last
// `length` bytes of a chunk, the others 0. Needs 16 readable bytes in front of `last`.
[[gnu::always_inline]] inline __m128i DigitRun(const std::uint8_t* last, std::size_t length) {
  const __m128i bytes = LoadChunk(last - 16);
  return _mm_and_si128(_mm_sub_epi8(bytes, _mm_set1_epi8('0')), LoadChunk(lastBytesMask + length));
}

// The values of the groups of four digits of `digits` (16 digit values, the earliest in the
// lowest byte) in 32-bit lanes. First each pair of digits in a 16-bit lane: a lane holds the
// earlier digit d0 and 256 times the later one d1; times 2561 it is 256 * (10 * d0 + d1) + d0
// modulo 65536, so its upper byte is the pair's value. The factor passes through an empty asm
// statement, which hides its value from the compiler: it then keeps the one multiplication
// instead of a longer chain of shifts and additions. Then 100 times each earlier pair plus the
// later one.
[[gnu::always_inline]] inline __m128i FourDigitGroups(__m128i digits) {
  __m128i factor = _mm_set1_epi16(2561);
  asm("" : "+x"(factor));
  const __m128i pairs = _mm_srli_epi16(_mm_mullo_epi16(digits, factor), 8);
  return _mm_madd_epi16(pairs, _mm_set_epi16(1, 100, 1, 100, 1, 100, 1, 100));
}

// Bit i set when byte i of the chunk is above 32: no blank, with a 26 counted among the blanks.
// Adding 95 with saturation takes exactly the bytes from 33 on to 128 or more.
inline std::uint32_t Above32(Chunk chunk) {
  return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_adds_epu8(chunk, _mm_set1_epi8(95))));
}

// Bit i set when byte i of the chunk is 10 to 26: a LF, a CR, a 26, or a control byte between
// them. Adding 101 takes 10 to 26, and only them, to 111 to 127, the largest signed byte values.
inline std::uint32_t TenTo26(Chunk chunk) {
  return static_cast<std::uint32_t>(_mm_movemask_epi8(
      _mm_cmpgt_epi8(_mm_add_epi8(chunk, _mm_set1_epi8(101)), _mm_set1_epi8(110))));
}

// Whether every byte of the digit values `values` is at most 9: the bytes of the runs they were
// taken from are all decimal digits (a byte below "0" wraps round to 208 or more).
[[gnu::always_inline]] inline bool AllDigitValues(__m128i values) {
  const __m128i above9 = _mm_subs_epu8(values, _mm_set1_epi8(9));
  return _mm_movemask_epi8(_mm_cmpeq_epi8(above9, _mm_setzero_si128())) == 0xFFFF;
}

// Whether the runs of `length1` and `length2` (1 to 16) bytes that end just in front of `last1`
// and `last2` are all decimal digits. Needs 16 readable bytes in front of each `last`.
[[gnu::always_inline]] inline bool TwoDigitRuns(const std::uint8_t* last1, std::size_t length1,
                                                const std::uint8_t* last2, std::size_t length2) {
  return AllDigitValues(_mm_max_epu8(DigitRun(last1, length1), DigitRun(last2, length2)));
}

// The weights that join each number's two groups of four digits, its sign folded in: 10000 and 1
// for a number without a "-", -10000 and -1 for one with it; the row is the first number's sign
// plus twice the second's.
alignas(16) inline constexpr std::int16_t signedGroupWeights[4][8] = {
    {10000, 1, 10000, 1, 10000, 1, 10000, 1},
    {-10000, -1, 10000, 1, -10000, -1, 10000, 1},
    {10000, 1, -10000, -1, 10000, 1, -10000, -1},
    {-10000, -1, -10000, -1, -10000, -1, -10000, -1}};

// The bias of the conversions of runs known to be digits, and the weights for the pairs of signs
// of the line steps, in one table so that one pointer reaches them all.
struct BiasAndSignRows {
  // 16 bytes of 255, then 16 of "0": the 16 from `length` on, taken off a chunk with saturation,
  // leave the digit values of its last `length` bytes, when those are decimal digits, and 0 in
  // the others.
  alignas(16) std::uint8_t bias[32];
  // The rows of signedGroupWeights (above) in the order of the line steps' pairs of signs (see
  // TwoShortNumberValues), -2 to 1: the pair indexes them from the third row on.
  alignas(16) std::int16_t shortSignWeights[4][8];
  // The weights that join each run's four groups into its two halves (TwoDigitRunGroups' order),
  // the sign folded in: the first run's in the low four, the second's in the high four, each
  // from its own number's place in signedGroupWeights; in the same order of the pairs of signs.
  alignas(16) std::int16_t longSignWeights[4][8];
};

inline constexpr BiasAndSignRows biasAndSignRows = [] {
  BiasAndSignRows rows = {
      {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
       '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0'},
      {},
      {}};
  for (std::ptrdiff_t signs = -2; signs <= 1; ++signs) {
    const std::uint32_t row = FirstNegative(signs) + 2 * SecondNegative(signs);
    for (int lane = 0; lane < 8; ++lane) {
      rows.shortSignWeights[signs + 2][lane] = signedGroupWeights[row][lane];
      // The first number's weights are lanes 0 and 1 of a row, the second's lanes 2 and 3.
      rows.longSignWeights[signs + 2][lane] =
          signedGroupWeights[row][(lane < 4 ? 0 : 2) + lane % 2];
    }
  }
  return rows;
}();

inline constexpr const std::uint8_t (&lastDigitsBias)[32] = biasAndSignRows.bias;
inline constexpr const std::int16_t (&shortSignWeights)[4][8] = biasAndSignRows.shortSignWeights;
inline constexpr const std::int16_t (&longSignWeights)[4][8] = biasAndSignRows.longSignWeights;

// DigitRun of a run known to be of decimal digits, in one step: the bias of lastDigitsBias taken
// off with saturation clears the bytes in front of the run as it takes "0" off the run's own.
[[gnu::always_inline]] inline __m128i KnownDigitRun(const std::uint8_t* last, std::size_t length) {
  return _mm_subs_epu8(LoadChunk(last - 16), LoadChunk(lastDigitsBias + length));
}

// The groups of four digits of two runs of 1 to 16 decimal digits, each run ending just in front
// of its `last`: in 16-bit lanes the pairs of digits, then in 32-bit lanes the groups, and last
// the four groups of each run in 16-bit lanes, the first run's in the low half, the earliest
// group lowest. Needs 16 readable bytes in front of each `last`.
[[gnu::always_inline]] inline __m128i TwoDigitRunGroups(const std::uint8_t* last1,
                                                        std::size_t length1,
                                                        const std::uint8_t* last2,
                                                        std::size_t length2) {
  const __m128i fours1 = FourDigitGroups(KnownDigitRun(last1, length1));
  const __m128i fours2 = FourDigitGroups(KnownDigitRun(last2, length2));
  return _mm_packs_epi32(fours1, fours2);
}

// The values of two runs from their groups (TwoDigitRunGroups): each run's two halves of eight,
// then its high half times 10^8 plus its low half in a 64-bit lane, the first run's in the low one.
[[gnu::always_inline]] inline __m128i TwoDigitRunMagnitudes(__m128i groups) {
  const __m128i halves =
      _mm_madd_epi16(groups, _mm_set_epi16(1, 10000, 1, 10000, 1, 10000, 1, 10000));
  return _mm_add_epi64(_mm_mul_epu32(halves, _mm_set_epi32(0, 100000000, 0, 100000000)),
                       _mm_srli_epi64(halves, 32));
}

// The values of two runs of 1 to 16 decimal digits at once, each ending just in front of its
// `last`, as TwoDigitRunMagnitudes gives them. Needs 16 readable bytes in front of each `last`.
[[gnu::always_inline]] inline void TwoDigitRunValues(const std::uint8_t* last1,
                                                     std::int32_t length1,
                                                     const std::uint8_t* last2,
                                                     std::int32_t length2,
                                                     std::uint64_t (&values)[2]) {
  _mm_storeu_si128(
      reinterpret_cast<__m128i*>(values),
      TwoDigitRunMagnitudes(TwoDigitRunGroups(last1, static_cast<std::size_t>(length1), last2,
                                              static_cast<std::size_t>(length2))));
}

// The low 64 bits of a chunk.
[[gnu::always_inline]] inline std::uint64_t LowWord(__m128i chunk) {
#if defined(__x86_64__)
  return static_cast<std::uint64_t>(_mm_cvtsi128_si64(chunk));
#else
  std::uint64_t word;
  _mm_storel_epi64(reinterpret_cast<__m128i*>(&word), chunk);
  return word;
#endif
}

// The eight bytes from `low` on in the low half of a chunk and the eight from `high` on in its
// high half: the high half is loaded onto the low one in one instruction (movhps), with no
// register of its own to be joined.
inline __m128i EightBytesEach(const std::uint8_t* low, const std::uint8_t* high) {
  const __m128i lowHalf = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(low));
  return _mm_castps_si128(
      _mm_loadh_pi(_mm_castsi128_ps(lowHalf), reinterpret_cast<const __m64*>(high)));
}

// The signed values of two runs of 1 to 8 decimal digits, each ending just in front of its
// `last`, as the line steps have the numbers: the first run's `bytes1` (1 to 9) count its "-" too,
// if it has one, which the bias takes off to 0, a leading zero digit; the second run's `length2`
// (1 to 8) are its digits. `signs` is -1 or -2, all ones less one for the first number's "-", plus
// twice the second's (1 or 0): -2 to 1, a value for each pair (SignPair). The first value is in the
// low 32 bits, the second in the high 32. Both runs go into one register, eight bytes each, so
// that each step takes both at once: the pairs, the groups of four, and last the two groups of
// each number with its signed weights. The last eight of the bias's 16 bytes from a run's length
// on, as KnownDigitRun takes them off, leave the digit values of the last `length` bytes of eight.
// Needs 8 readable bytes in front of each `last`.
[[gnu::always_inline]] inline std::uint64_t TwoShortNumberValues(const std::uint8_t* last1,
                                                                 std::size_t bytes1,
                                                                 const std::uint8_t* last2,
                                                                 std::size_t length2,
                                                                 std::ptrdiff_t signs) {
  const __m128i bytes = EightBytesEach(last1 - 8, last2 - 8);
  const __m128i bias = EightBytesEach(lastDigitsBias + 8 + bytes1, lastDigitsBias + 8 + length2);
  const __m128i fours = FourDigitGroups(_mm_subs_epu8(bytes, bias));
  return LowWord(_mm_madd_epi16(
      _mm_packs_epi32(fours, fours),
      _mm_load_si128(reinterpret_cast<const __m128i*>(shortSignWeights[2 + signs]))));
}

// The pair of signs that TwoCheckedShortSignedDigitRunValues takes: the "or" of these for the
// numbers with a "-", which is the offset in bytes of the row of signedGroupWeights.
inline constexpr std::uint8_t firstMinus = 16;
inline constexpr std::uint8_t secondMinus = 32;

// Whether the digit values `values` (DigitRun's) are those of a run of decimal digits whose
// bytes in front of its last eight are all "0", so that its magnitude is below 10^8: each value
// must be 0 in front of the last eight and at most 9 in them, and adding 127 or 118 with
// saturation takes exactly the values above those limits to 128 or more.
[[gnu::always_inline]] inline bool ShortDigitValues(__m128i values) {
  const __m128i overLimits =
      _mm_set_epi8(118, 118, 118, 118, 118, 118, 118, 118, 127, 127, 127, 127, 127, 127, 127, 127);
  return _mm_movemask_epi8(_mm_adds_epu8(values, overLimits)) == 0;
}

// The signed values of two runs of 1 to 16 bytes, each ending just in front of its `last`, when
// all their bytes are decimal digits and those in front of each run's last eight are all "0", so
// that both magnitudes are below 10^8: the first value in the low 32 bits of `both`, the second
// in the high 32; false otherwise. `signs` holds firstMinus and secondMinus for the numbers with
// a "-". The digit values are those of DigitRun. One test covers both runs: ShortDigitValues of
// the larger digit value of the two in each place. Then the two runs' last eight digits go into one
// chunk, the first's in the low half: groups of four in 32-bit lanes, and each run's signed value
// in a 32-bit lane, the first one's in the lowest. Needs 16 readable bytes in front of each `last`.
[[gnu::always_inline]] inline bool TwoCheckedShortSignedDigitRunValues(
    const std::uint8_t* last1, std::size_t length1, const std::uint8_t* last2, std::size_t length2,
    std::size_t signs, std::uint64_t& both) {
  const __m128i run1 = DigitRun(last1, length1);
  const __m128i run2 = DigitRun(last2, length2);
  if (!ShortDigitValues(_mm_max_epu8(run1, run2))) {
    return false;
  }
  const __m128i fours = FourDigitGroups(_mm_unpackhi_epi64(run1, run2));
  const __m128i weights = _mm_load_si128(reinterpret_cast<const __m128i*>(
      reinterpret_cast<const std::uint8_t*>(signedGroupWeights) + signs));
  both = LowWord(_mm_madd_epi16(_mm_packs_epi32(fours, fours), weights));
  return true;
}

// Each number's sign as a 64-bit lane of all ones ("-") or zeros, and the largest magnitude it
// may have, 2147483647 or 2147483648; in the order of the pairs of signs (see
// TwoShortNumberValues), -2 to 1, from the third row on.
struct SignRow {
  alignas(16) std::int64_t signs[2];
  alignas(16) std::int64_t limits[2];
};
inline constexpr SignRow signRows[4] = {{{-1, 0}, {2147483648, 2147483647}},   // -2: the first's
                                        {{0, 0}, {2147483647, 2147483647}},    // -1: no "-"
                                        {{-1, -1}, {2147483648, 2147483648}},  // 0: both
                                        {{0, -1}, {2147483647, 2147483648}}};  // 1: the second's

// The signed values of two runs of 1 to 16 decimal digits, each ending just in front of its
// `last`, when both are in -2147483648 to 2147483647: the first in the low 32 bits of `both`, the
// second in the high 32. When both are certainly in range (see below), their signs are folded
// into the weights that join their groups. Otherwise the magnitudes stay in their 64-bit lanes
// (TwoDigitRunMagnitudes) and are tested at once: each is in range when its limit minus it has no
// sign bit. Then each sign is applied in its lane, (m ^ s) - s with s all ones or zeros. The two
// values are gathered into one word. `signs` is the pair of signs as TwoShortNumberValues takes
// it. Needs 16 readable bytes in front of each `last`.
[[gnu::always_inline]] inline bool TwoLongDigitRunValues(const std::uint8_t* last1,
                                                         std::size_t length1,
                                                         const std::uint8_t* last2,
                                                         std::size_t length2, std::ptrdiff_t signs,
                                                         std::uint64_t& both) {
  const __m128i groups = TwoDigitRunGroups(last1, length1, last2, length2);
  // Both certainly in range when each has at most nine digits, or when the digits in front of
  // each run's last eight make at most 20: then each is below 2100000000. The groups of four of
  // those digits are in the 16-bit lanes 0 and 1 (the first run) and 4 and 5 (the second).
  if ((length1 > 9 || length2 > 9) &&
      _mm_movemask_epi8(
          _mm_cmpgt_epi16(groups, _mm_set_epi16(32767, 32767, 20, 0, 32767, 32767, 20, 0))) != 0) {
    const SignRow& row = signRows[2 + signs];
    const __m128i negatives = _mm_load_si128(reinterpret_cast<const __m128i*>(row.signs));
    const __m128i magnitudes = TwoDigitRunMagnitudes(groups);
    const __m128i limits = _mm_load_si128(reinterpret_cast<const __m128i*>(row.limits));
    if (_mm_movemask_pd(_mm_castsi128_pd(_mm_sub_epi64(limits, magnitudes))) != 0) {
      return false;
    }
    const __m128i values = _mm_sub_epi64(_mm_xor_si128(magnitudes, negatives), negatives);
    both = LowWord(_mm_shuffle_epi32(values, 0x08));
    return true;
  }
  // Both in range: the signs go into the weights that join the groups, and the low 32 bits of
  // each value are then its signed value (a negative high half, taken as unsigned by the
  // multiplication, is its value plus 2^32, which those bits do not see). Only those 32 bits are
  // needed, so the halves are not joined in 64-bit lanes: each low half is moved beside its high
  // half's product instead, and added in a 32-bit lane.
  const __m128i halves = _mm_madd_epi16(
      groups, _mm_load_si128(reinterpret_cast<const __m128i*>(longSignWeights[2 + signs])));
  const __m128i lows = _mm_shuffle_epi32(halves, 0x0D);  // 32-bit lanes 1 and 3 to 0 and 1
  const __m128i highs = _mm_mul_epu32(halves, _mm_set_epi32(0, 100000000, 0, 100000000));
  both = LowWord(_mm_add_epi32(_mm_shuffle_epi32(highs, 0x08), lows));  // lanes 0 and 2
  return true;
}

// The byte-wise operations on whole chunks that the tally of line ends uses
// (textfile/line_tally.h).
inline Chunk Splat(std::uint8_t value) {
  return _mm_set1_epi8(static_cast<char>(value));
}

// 255 in each byte of the chunk that is `value`, 0 in the others.
inline Chunk Matches(Chunk chunk, std::uint8_t value) {
  return _mm_cmpeq_epi8(chunk, Splat(value));
}

inline Chunk AddBytes(Chunk a, Chunk b) {
  return _mm_add_epi8(a, b);
}

inline Chunk SubtractBytes(Chunk a, Chunk b) {
  return _mm_sub_epi8(a, b);
}

// `counts` less `matches` in each byte, a comparison's 255 being -1: one more in each count
// where the comparison matched. The bytes are taken as signed and held at 127, which no count
// of a tally reaches. The processor's held subtraction stands here rather than the plain one
// because the compiler leaves it where it is written: a long run of plain subtractions it
// regroups into one sum at the end, which keeps every comparison in a register until then.
inline Chunk CountMatches(Chunk counts, Chunk matches) {
  return _mm_subs_epi8(counts, matches);
}

inline Chunk LeastBytes(Chunk a, Chunk b) {
  return _mm_min_epu8(a, b);
}

// The bytes of the chunk where `keep` is 255 and 0 where it is 0; or 255 where it is 0.
inline Chunk KeptBytes(Chunk chunk, Chunk keep) {
  return _mm_and_si128(chunk, keep);
}

inline Chunk FilledOutside(Chunk chunk, Chunk keep) {
  return _mm_or_si128(chunk, _mm_cmpeq_epi8(keep, _mm_setzero_si128()));
}

// The sum of the 16 bytes, in two halves of eight: each half's sum is in the low 16 bits of its
// 64-bit lane, the first half's in bits 0 to 15, the second's in bits 64 to 79 (16-bit lane 4).
inline std::int32_t ByteSum(Chunk chunk) {
  const __m128i halves = _mm_sad_epu8(chunk, _mm_setzero_si128());
  return _mm_cvtsi128_si32(halves) + _mm_extract_epi16(halves, 4);
}

}  // namespace byteclass
