// The general step of a line of two numbers: blanks in front of and between them, a "+" or a
// "-", up to 16 digits each, and anything up to the line end behind them, within the 32 bytes
// from the line's start. The body takes it for the lines that the plain one-step read declines.
#pragma once

#include <cstdint>

#include "textfile/bytes.h"
#include "textfile/fast_paths.h"

namespace fast {

// Two numbers and the bytes behind them, as ReadInteger, ReadInteger and ReadLineEnd read them,
// in the 32 bytes from `line` on, with 16 readable bytes in front of them: blanks, an optional
// "+" or "-" and 1 to 16 decimal digits, blanks, the same again, and a blank. The offset of that
// last blank, with the values in `first` and `second`; 0 when the bytes are not of that shape or
// a value is out of range.
[[gnu::always_inline]] inline std::int32_t NumberPairIn32(const std::uint8_t* line,
                                                          std::int32_t& first,
                                                          std::int32_t& second) {
  const byteclass::Chunk low = byteclass::LoadChunk(line);
  const byteclass::Chunk high = byteclass::LoadChunk(line + 16);
  const std::uint32_t blanks = byteclass::Blanks(low) | byteclass::Blanks(high) << 16;
  const std::uint32_t digits = byteclass::Digits(low) | byteclass::Digits(high) << 16;
  // The first two runs of bytes that are no blanks, each with its first bit and the bit of the
  // blank behind it; that bit is 0 when the run reaches the last of the 32 bytes. The same
  // analysis as FirstToken's, written for two tokens at once in 32 bits.
  const std::uint32_t nonBlank = ~blanks;
  const std::uint32_t start1 = nonBlank & (0u - nonBlank);
  const std::uint32_t token1 = nonBlank & ~(nonBlank + start1);
  const std::uint32_t behind1 = nonBlank ^ token1;
  const std::uint32_t start2 = behind1 & (0u - behind1);
  const std::uint32_t token2 = behind1 & ~(behind1 + start2);
  const std::uint32_t end2 = token2 + start2;
  if (end2 == 0) {
    return 0;
  }
  const auto at1 = static_cast<std::int32_t>(__builtin_ctz(start1));
  const auto at2 = static_cast<std::int32_t>(__builtin_ctz(start2));
  const auto stop1 = static_cast<std::int32_t>(__builtin_ctz(token1 + start1));
  const auto stop2 = static_cast<std::int32_t>(__builtin_ctz(end2));
  // Each token is digits, or a sign and digits: its bytes that are no digit are at most its
  // first, a "+" or a "-". A token that is a sign alone has no digits, and the length test
  // below declines it with those of more than 16.
  const std::uint32_t minus = byteclass::Equal(low, '-') | byteclass::Equal(high, '-') << 16;
  const std::uint32_t signs =
      (minus | byteclass::Equal(low, '+') | byteclass::Equal(high, '+') << 16) & (start1 | start2);
  if (((token1 | token2) & ~digits & ~signs) != 0) {
    return 0;
  }
  const bool negative1 = (minus & start1) != 0;
  const bool negative2 = (minus & start2) != 0;
  const std::int32_t length1 = stop1 - at1 - ((signs & start1) != 0 ? 1 : 0);
  const std::int32_t length2 = stop2 - at2 - ((signs & start2) != 0 ? 1 : 0);
  // Both lengths 1 to 16 in one unsigned comparison, as in linestep::LengthsFit.
  if ((static_cast<std::uint32_t>(length1 - 1) | static_cast<std::uint32_t>(length2 - 1)) >= 16) {
    return 0;
  }
  std::uint64_t values[2];
  byteclass::TwoDigitRunValues(line + stop1, length1, line + stop2, length2, values);
  std::int32_t a;
  std::int32_t b;
  if (!SignedValue(values[0], negative1, a) || !SignedValue(values[1], negative2, b)) {
    return 0;
  }
  first = a;
  second = b;
  return stop2;
}

// A whole line of two numbers, as ReadInteger, ReadInteger and ReadLineEnd read it, when none of
// the three asks for a refill or can fail: the two numbers are of the shape NumberPairIn32
// takes within the 32 bytes from `pos`, and PastLineEnd finds the line end behind them. True,
// with the position past the line end in `next` and the numbers in `first` and `second`; false
// otherwise. The bytes from `pos` to `end` are valid, the stop byte stands at `end`, and 16 bytes
// in front of `pos` and 32 from it on can be read; `pos` may lie in the room in front of the
// buffer, where a split line's first bytes are copied.
[[gnu::always_inline]] inline bool PastNumberPairLine(const std::uint8_t* buffer, std::int32_t pos,
                                                      std::int32_t end, std::int32_t& first,
                                                      std::int32_t& second, std::int32_t& next) {
  std::int32_t a;
  std::int32_t b;
  const std::int32_t stop = NumberPairIn32(buffer + pos, a, b);
  if (stop == 0) {
    return false;
  }
  // The blank behind the second number lies before `end` (the stop byte is none): a LF there, or
  // a CR and a LF, ends the line at once (as in PastLineEnd, without its test that `at` is
  // before `end`); any other end is searched for as PastLineEnd then does.
  const std::int32_t at = pos + stop;
  if (buffer[at] == 10) {
    next = at + 1;
  } else if (buffer[at] == 13 && at + 1 < end && buffer[at + 1] == 10) {
    next = at + 2;
  } else {
    next = PastLineEndBySearch(buffer, at, end);
    if (next == 0) {
      return false;
    }
  }
  first = a;
  second = b;
  return true;
}

}  // namespace fast
