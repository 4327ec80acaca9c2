// Byte classification for x86 processors, with SSE2 (always there on x86-64, and on every
// processor the 32-bit Windows program runs on). Only the operations of this family's
// instructions live here, the same names as in arm64/bytes.h: a chunk of 16 bytes, its load,
// the classes of its bytes as bit masks, the tally of a buffer-full's line ends, and the value
// of a run of digits. The reading rules that use them are in the files above, once for every
// family.
#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace byteclass {

inline constexpr std::int32_t chunkSize = 16;

using Chunk = __m128i;

inline Chunk LoadChunk(const std::uint8_t* bytes) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

// Bit i set when byte i of the chunk is at most `limit`.
inline std::uint32_t AtMost(Chunk chunk, std::uint8_t limit) {
  const __m128i bound = _mm_set1_epi8(static_cast<char>(limit));
  return static_cast<std::uint32_t>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(chunk, bound), chunk)));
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

// 16 bytes of 0, then 16 of 255: the 16 from `length` on keep the last `length` bytes of a chunk.
alignas(16) inline constexpr std::uint8_t lastBytesMask[32] = {
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};

// The digit values of the `length` (1 to 16) digits that end just in front of `last`, in the last
// `length` bytes of a chunk, the others 0. Needs 16 readable bytes in front of `last`.
[[gnu::always_inline]] inline __m128i DigitRun(const std::uint8_t* last, std::int32_t length) {
  const __m128i bytes = LoadChunk(last - 16);
  return _mm_and_si128(_mm_sub_epi8(bytes, _mm_set1_epi8('0')), LoadChunk(lastBytesMask + length));
}

// The values of two runs of 1 to 16 decimal digits at once, each ending just in front of its
// `last`: in 16-bit lanes the pairs of digits, then in 32-bit lanes groups of four, then the two
// halves of eight of each run, and last each run's high half times 10^8 plus its low half in a
// 64-bit lane. Needs 16 readable bytes in front of each `last`.
[[gnu::always_inline]] inline void TwoDigitRunValues(const std::uint8_t* last1,
                                                     std::int32_t length1,
                                                     const std::uint8_t* last2,
                                                     std::int32_t length2,
                                                     std::uint64_t (&values)[2]) {
  // The factor passes through an empty asm statement, which hides its value from the compiler:
  // it then keeps the one multiplication instead of a longer chain of shifts and additions.
  __m128i factor = _mm_set1_epi16(2561);
  asm("" : "+x"(factor));
  const auto pairs = [factor](const std::uint8_t* last, std::int32_t length) {
    const __m128i digits = DigitRun(last, length);
    // A lane holds the earlier digit d0 and 256 times the later one d1; times 2561 it is
    // 256 * (10 * d0 + d1) + d0 modulo 65536, so its upper byte is the pair's value.
    return _mm_srli_epi16(_mm_mullo_epi16(digits, factor), 8);
  };
  const __m128i hundredAndOne = _mm_set_epi16(1, 100, 1, 100, 1, 100, 1, 100);
  const __m128i fours1 = _mm_madd_epi16(pairs(last1, length1), hundredAndOne);
  const __m128i fours2 = _mm_madd_epi16(pairs(last2, length2), hundredAndOne);
  const __m128i halves = _mm_madd_epi16(_mm_packs_epi32(fours1, fours2),
                                        _mm_set_epi16(1, 10000, 1, 10000, 1, 10000, 1, 10000));
  const __m128i whole = _mm_add_epi64(
      _mm_mul_epu32(halves, _mm_set_epi32(0, 100000000, 0, 100000000)), _mm_srli_epi64(halves, 32));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(values), whole);
}

// Whether one of `count` (0 to 256) bytes from `bytes` on is a 26 or a CR with no LF right behind
// it: the exact test, 16 bytes a step, for a run that TallyLines' quick test flags.
[[gnu::always_inline]] inline bool HasOddLineEndByte(const std::uint8_t* bytes,
                                                     std::int32_t count) {
  __m128i odd = _mm_setzero_si128();
  const auto gather = [&](std::int32_t at, __m128i keep) {
    const __m128i chunk = LoadChunk(bytes + at);
    const __m128i loneReturn =
        _mm_andnot_si128(_mm_cmpeq_epi8(LoadChunk(bytes + at + 1), _mm_set1_epi8(10)),
                         _mm_cmpeq_epi8(chunk, _mm_set1_epi8(13)));
    odd = _mm_or_si128(
        odd,
        _mm_and_si128(keep, _mm_or_si128(loneReturn, _mm_cmpeq_epi8(chunk, _mm_set1_epi8(26)))));
  };
  std::int32_t at = 0;
  for (; count - at >= chunkSize; at += chunkSize) {
    gather(at, _mm_set1_epi8(-1));
  }
  if (at < count) {
    gather(at, LoadChunk(firstBytesMask + chunkSize - (count - at)));
  }
  return _mm_movemask_epi8(odd) != 0;
}

// The line ends of `count` (0 to 256) bytes from `bytes` on, as a line skip sees them: how many
// are LF, or irregularLines when one is a 26 or a CR with no LF right behind it (the byte behind
// the last of them is looked at too, and 16 bytes behind that must be readable).
//
// One pass with one comparison a chunk: the chunk one byte further on against LF. Subtracting
// that comparison (-1 at a LF) counts the LFs of bytes 1 to `count` per lane (at most 16 a lane);
// byte 0 and the byte behind are set right at the end. Adding it to the chunk itself, less 13,
// gives each byte a value that is at most 13 for a 26 (12 or 13) and for a CR with no LF behind
// it (0), not for a CR LF (255), and else only for the control bytes 14 to 27, which a text of
// lines does not hold: the least of these values is the quick test, and only a run that it
// flags is looked at again by the exact one.
[[gnu::always_inline]] inline std::int32_t TallyLines(const std::uint8_t* bytes,
                                                      std::int32_t count) {
  const __m128i lineFeed = _mm_set1_epi8(10);
  const __m128i less13 = _mm_set1_epi8(-13);
  const __m128i none = _mm_setzero_si128();
  __m128i lineFeeds = none;
  __m128i least = _mm_set1_epi8(-1);
  // The LFs behind the bytes of a chunk, and the values of the quick test.
  const auto lineFeedsBehind = [&](const std::uint8_t* chunk) {
    return _mm_cmpeq_epi8(LoadChunk(chunk + 1), lineFeed);
  };
  const auto values = [&](const std::uint8_t* chunk, __m128i lfBehind) {
    return _mm_add_epi8(_mm_add_epi8(LoadChunk(chunk), less13), lfBehind);
  };
  // The 32 bytes from `at` folded into one chunk: the least value, and the LF comparisons added
  // up (-2 in a lane at most).
  struct Fold {
    __m128i least;
    __m128i lineFeeds;
  };
  const auto fold = [&](const std::uint8_t* at) {
    const __m128i lf1 = lineFeedsBehind(at);
    const __m128i lf2 = lineFeedsBehind(at + chunkSize);
    return Fold{_mm_min_epu8(values(at, lf1), values(at + chunkSize, lf2)), _mm_add_epi8(lf1, lf2)};
  };
  // The bytes in steps of 64 up to the last multiple of 64, then 32 and 16 of them when that
  // many are left, then the last 1 to 15.
  const std::uint8_t* at = bytes;
  for (const std::uint8_t* const stop = bytes + (count & -4 * chunkSize); at != stop;
       at += 4 * chunkSize) {
    const Fold first = fold(at);
    const Fold second = fold(at + 2 * chunkSize);
    least = _mm_min_epu8(least, _mm_min_epu8(first.least, second.least));
    lineFeeds = _mm_sub_epi8(lineFeeds, _mm_add_epi8(first.lineFeeds, second.lineFeeds));
  }
  if ((count & 2 * chunkSize) != 0) {
    const Fold first = fold(at);
    least = _mm_min_epu8(least, first.least);
    lineFeeds = _mm_sub_epi8(lineFeeds, first.lineFeeds);
    at += 2 * chunkSize;
  }
  if ((count & chunkSize) != 0) {
    const __m128i lf = lineFeedsBehind(at);
    least = _mm_min_epu8(least, values(at, lf));
    lineFeeds = _mm_sub_epi8(lineFeeds, lf);
    at += chunkSize;
  }
  if (const std::int32_t left = count & (chunkSize - 1); left != 0) {
    // The lanes past `count` count no LF and pass the quick test.
    const __m128i keep = LoadChunk(firstBytesMask + chunkSize - left);
    const __m128i lf = _mm_and_si128(keep, lineFeedsBehind(at));
    least = _mm_min_epu8(least, _mm_or_si128(values(at, lf), _mm_cmpeq_epi8(keep, none)));
    lineFeeds = _mm_sub_epi8(lineFeeds, lf);
  }
  const __m128i sums = _mm_sad_epu8(lineFeeds, none);  // of each half
  const std::int32_t found =
      _mm_cvtsi128_si32(_mm_add_epi64(sums, _mm_unpackhi_epi64(sums, sums))) + (bytes[0] == 10) -
      (bytes[count] == 10);
  const bool flagged =
      _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_subs_epu8(least, _mm_set1_epi8(13)), none)) != 0;
  return flagged && HasOddLineEndByte(bytes, count) ? irregularLines : found;
}

}  // namespace byteclass
