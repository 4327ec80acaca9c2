// The line of two numbers in its plain shape, read in one step: a "-" or nothing, 1 to 16
// decimal digits, one blank, the same again, and a LF or a CR LF. That is what ReadInteger,
// ReadInteger and ReadLineEnd take from such a line, without a refill, when the line's bytes are
// valid ones: the stop byte behind the data is no digit, no blank and no line end, so a line
// that runs into it is declined, and no position needs a test. Every other shape is declined
// too, and the caller reads it another way.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "textfile/bytes.h"

namespace linestep {

// Per byte, in one table so that one pointer reaches all rows: whether it is a blank that may
// stand between the two numbers (the bytes 0 to 32 but 26, LF and CR), whether it is a "-" (1,
// else 0), as a number's sign counts in its offsets, and -1 less that (-2 for a "-", else -1),
// the mask that ShortPairLine flips the digits of a chunk with. Then per pair of bytes, the
// first in the low byte of the index, what PlainPairLine takes from the two behind a first
// number: 1 for a separator and a digit, 2 for a separator and a "-" (one more than the second
// number's "-"), else 0. Of its 65536 entries a file of lines touches a few rows, those of the
// digits and of "-".
struct PlainLineBytes {
  std::array<bool, 256> separator;
  std::array<std::uint8_t, 256> minus;
  std::array<std::int8_t, 256> notMinus;
  std::array<std::uint8_t, 65536> separatorAndLead;
};

inline constexpr PlainLineBytes plainLineBytes = [] {
  PlainLineBytes bytes{};
  for (int b = 0; b <= 32; ++b) {
    bytes.separator[static_cast<std::size_t>(b)] = b != 26 && b != 10 && b != 13;
  }
  bytes.minus['-'] = 1;
  for (std::size_t b = 0; b < 256; ++b) {
    bytes.notMinus[b] = static_cast<std::int8_t>(-1 - bytes.minus[b]);
  }
  for (std::size_t b = 0; b <= 32; ++b) {
    if (bytes.separator[b]) {
      for (std::size_t digit = '0'; digit <= '9'; ++digit) {
        bytes.separatorAndLead[digit << 8 | b] = 1;
      }
      bytes.separatorAndLead[std::size_t{'-'} << 8 | b] = 2;
    }
  }
  return bytes;
}();

inline constexpr const std::array<bool, 256>& separatorBytes = plainLineBytes.separator;

// Where the two numbers of a line start and end, as offsets from the line's first byte, when
// the line opens with a number, one separator and a second number. Bits of `nonDigits` past the
// 32 classified bytes are all set, so each run of digits ends at the 32nd byte at the latest;
// its end byte is then read itself, so that a run that goes on behind is never taken.
struct PairShape {
  std::uint32_t end1;     // the byte behind the first number's digits
  std::uint32_t start2;   // the first byte of the second number (its sign, if any)
  std::uint32_t end2;     // the byte behind the second number's digits
  std::uint32_t length1;  // digits of each number, without the sign
  std::uint32_t length2;
  std::uint32_t negative1;  // 1 for a leading "-", else 0
  std::uint32_t negative2;
};

// The byte behind the first number's digits, as ShapeOf finds it (its `end1`), for a test of
// that alone.
[[gnu::always_inline]] inline std::uint32_t FirstNumberEnd(const std::uint8_t* line,
                                                           std::uint64_t nonDigits) {
  return static_cast<std::uint32_t>(__builtin_ctzll(nonDigits ^ plainLineBytes.minus[line[0]]));
}

// A leading "-" is folded into the mask of non-digits: its bit, set since a "-" is no digit, is
// flipped off, so the run of digits is found as if the sign were one, and the sign's 1 is taken
// off the run's length. Offsets are unsigned, so that they index the line as they are.
[[gnu::always_inline]] inline PairShape ShapeOf(const std::uint8_t* line, std::uint64_t nonDigits) {
  PairShape shape;
  shape.negative1 = plainLineBytes.minus[line[0]];
  shape.end1 = FirstNumberEnd(line, nonDigits);
  shape.length1 = shape.end1 - shape.negative1;
  shape.start2 = shape.end1 + 1;
  shape.negative2 = plainLineBytes.minus[line[shape.start2]];
  shape.end2 = shape.start2 + static_cast<std::uint32_t>(
                                  __builtin_ctzll((nonDigits >> shape.start2) ^ shape.negative2));
  shape.length2 = shape.end2 - shape.start2 - shape.negative2;
  return shape;
}

// The digits of the 32 bytes from `line` on, bit 0 for the first; the upper 32 bits are 0.
[[gnu::always_inline]] inline std::uint64_t DigitsFrom(const std::uint8_t* line) {
  const std::uint32_t low = byteclass::Digits(byteclass::LoadChunk(line));
  const std::uint32_t high = byteclass::Digits(byteclass::LoadChunk(line + 16));
  return std::uint64_t{high} << 16 | low;
}

// The non-digits of the 32 bytes from `line` on, bit 0 for the first, and every bit above: the
// complement of DigitsFrom.
[[gnu::always_inline]] inline std::uint64_t NonDigitsFrom(const std::uint8_t* line) {
  return ~DigitsFrom(line);
}

// The values of the two numbers, when both are in -2147483648 to 2147483647. Two numbers of at
// most eight digits each (the common case) are converted together in one register, their signs
// folded into the conversion's weights; longer ones take the conversion of up to 16 digits.
[[gnu::always_inline]] inline bool PairWordValues(const std::uint8_t* line, const PairShape& shape,
                                                  std::uint64_t& pair) {
  if (((shape.length1 - 1) | (shape.length2 - 1)) < 8) {
    pair = byteclass::TwoShortNumberValues(
        line + shape.end1, std::size_t{shape.length1} + shape.negative1, line + shape.end2,
        shape.length2, byteclass::SignPair(shape.negative1, shape.negative2));
    return true;
  }
  return byteclass::TwoLongDigitRunValues(
      line + shape.end1, shape.length1, line + shape.end2, shape.length2,
      byteclass::SignPair(shape.negative1, shape.negative2), pair);
}

// Two numbers as one word, as PairWordValues gives them: the first in the low 32 bits.
inline std::int32_t FirstOfPair(std::uint64_t pair) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(pair));
}
inline std::int32_t SecondOfPair(std::uint64_t pair) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(pair >> 32));
}
inline std::uint64_t PairOf(std::int32_t first, std::int32_t second) {
  return std::uint64_t{static_cast<std::uint32_t>(first)} |
         std::uint64_t{static_cast<std::uint32_t>(second)} << 32;
}

[[gnu::always_inline]] inline bool PairValues(const std::uint8_t* line, const PairShape& shape,
                                              std::int32_t& first, std::int32_t& second) {
  std::uint64_t pair;
  if (!PairWordValues(line, shape, pair)) {
    return false;
  }
  first = FirstOfPair(pair);
  second = SecondOfPair(pair);
  return true;
}

// The offset just past the line end behind the second number, which ends at `end2`: a LF or a CR
// LF; 0 for any other byte there. The LF is tested first, which GCC lays out about one
// instruction a line cheaper in the plain loop than a first test for a byte other than a LF.
[[gnu::always_inline]] inline std::size_t PastPlainLineEnd(const std::uint8_t* line,
                                                           std::size_t end2) {
  if (line[end2] == '\n') {
    return end2 + 1;
  }
  if (line[end2] == '\r' && line[end2 + 1] == '\n') {
    return end2 + 2;
  }
  return 0;
}

// The place of the lowest set bit of a mask that has one at `limit` or below, as the masks of the
// line steps have (16 for the short step's one chunk, 32 for the plain step's two): the compiler
// is told so, and then knows each offset of the line small, and the offset past the line end
// never 0, with no test of its own.
template <std::size_t limit>
[[gnu::always_inline]] inline std::size_t LowestBitAtMost(std::uint64_t mask) {
  const std::size_t at = byteclass::LowestBitAt(mask);
  if (at > limit) {
    __builtin_unreachable();
  }
  return at;
}

// The line from `line` on in the plain shape: the offset just past its line end, with the
// numbers in `pair`; 0, with `pair` untouched, for any other line. Its shape is found in the 32
// bytes of two chunks: the digits flipped with the first byte's notMinus give the non-digits,
// every bit above the 32 set, with a leading "-" taken as a digit, so the first run's end is its
// count of bytes with the sign, and that end plus notMinus is its count of digits less 1. The
// separator and the byte behind it, which must be a digit or a "-", are looked up as a pair
// (separatorAndLead), and the second run's end is looked for from the byte behind that one: so
// the search waits only for the first run's end, not for the loads that tell whether a "-" leads
// the second number, and the line end, with it the next line's start, follows that much sooner.
// Files of long numbers take about a sixth less time to read so, for about two instructions a
// line more. Both counts of digits, 1 to 16, are tested in one unsigned comparison: a count of 0
// less 1 becomes the largest value, and the "or" of two values below 16 is below 16 exactly when
// both are. A number that runs on behind the 32 bytes ends at the 32nd, where its end byte is a
// digit and the line is declined. Needs 16 readable bytes in front of `line` and 36 from it on.
// The offset has the width of the position it is added to, as ShortPairLine's: a narrower one
// is widened with an instruction of its own at every line.
[[gnu::always_inline]] inline std::size_t PlainPairLine(const std::uint8_t* line,
                                                        std::uint64_t& pair) {
  const auto notMinus1 = static_cast<std::uint64_t>(std::int64_t{plainLineBytes.notMinus[line[0]]});
  const std::uint64_t nonDigits = DigitsFrom(line) ^ notMinus1;
  const std::size_t end1 = LowestBitAtMost<32>(nonDigits);
  // The two bytes in one load, the first in the low byte; GCC makes two of the two bytes taken
  // one by one.
  static_assert(std::endian::native == std::endian::little);
  std::uint16_t behind;
  std::memcpy(&behind, line + end1, sizeof behind);
  const std::size_t separatorAndLead = plainLineBytes.separatorAndLead[behind];
  if (separatorAndLead == 0) {
    return 0;
  }
  const std::size_t negative2 = separatorAndLead - 1;
  // The digits behind the second number's first byte, a digit or its "-".
  const std::size_t run2 = LowestBitAtMost<32>(nonDigits >> (end1 + 2));
  const std::size_t end2 = end1 + 2 + run2;
  const std::size_t length2 = run2 + 1 - negative2;
  const std::size_t fewer1 = end1 + notMinus1;  // the first number's digits less 1
  if ((fewer1 | (length2 - 1)) >= 16) {
    return 0;
  }
  const std::size_t next = PastPlainLineEnd(line, end2);
  if (next == 0) {
    return 0;
  }
  // The pair of signs as TwoShortNumberValues and TwoLongDigitRunValues take it: notMinus, -1 or
  // -2, plus twice the second number's "-".
  const auto signs = static_cast<std::ptrdiff_t>(notMinus1 + 2 * negative2);
  if ((fewer1 | (length2 - 1)) < 8) {
    // Up to eight digits each: the first run's bytes with its sign, up to nine, as the short
    // conversion takes them.
    pair = byteclass::TwoShortNumberValues(line + end1, end1, line + end2, length2, signs);
    return next;
  }
  return byteclass::TwoLongDigitRunValues(line + end1, fewer1 + 1, line + end2, length2, signs,
                                          pair)
             ? next
             : 0;
}

// A short line: the plain shape with both numbers and its LF in its first 16 bytes, at most
// eight digits each, so that one chunk is classed and both are converted together. Files of
// short numbers have such lines one after the other: ReadShortPairLines takes their runs.
inline constexpr std::uint32_t shortLineLength = 16;

// The non-digits of the one chunk from `line` on that a short line is in, and every bit above
// it: as NonDigitsFrom, for a line that starts less than 16 bytes in front of the stop byte.
[[gnu::always_inline]] inline std::uint64_t ShortNonDigitsFrom(const std::uint8_t* line) {
  return ~std::uint64_t{byteclass::Digits(byteclass::LoadChunk(line))};
}

// Whether the short step takes a "-" in front of either number. A run of short lines goes to the
// step without signs until a line has one (ReadShortPairLines): that step needs none of the
// lookups of the signs, and files of short numbers without signs take about 9 % fewer
// instructions and 10 % less time so. It declines every line with a "-", which the step with
// signs then takes.
enum class Signs : bool { none, minus };

// The short line from `line` on: the offset just past its line end, with the numbers in `pair`;
// 0 for any other line, which PlainPairLine may still take, and with Signs::none for a line with
// a "-" too. Its end and its shape are found in the one chunk that a short line is in, each on
// its own:
// - The end is the chunk's first LF, and the offset just past it is where the next line starts.
//   It depends on nothing else of the line, so the next line's step can start while this one's
//   numbers are still being found, rather than wait for the end of the second number, found
//   behind the first: files of short numbers take about a third less time to read so, for about
//   three instructions a line more. A line whose LF is not in the chunk is declined.
// - The chunk's digits are flipped with the first byte's notMinus, all ones, less the lowest bit
//   for a "-": that gives the non-digits, the bits above the chunk set, and a leading "-" taken
//   as a digit. So the first run's end is also its count of bytes, the sign among them, which is
//   what TwoShortNumberValues takes.
// - The second run is looked for behind the separator and behind its "-", if any, so that the
//   lowest set bit there is its count of digits, with no sign to take off.
// - Both counts of digits are tested at once: the first's end plus notMinus is its digits less 1.
// - The second run must end at the LF, or at a CR right in front of it. No LF stands in front of
//   the second run's end, as the bytes there are digits, signs and a separator, so a stale one
//   behind the stop byte is never taken for the line's end: a line that runs into the stop byte
//   ends its second run there, in front of any LF, or has no second run.
// A number that runs on behind the chunk ends at the chunk's end, where its end byte is a digit
// and the line is declined. Needs 8 readable bytes in front of `line` and 18 from it on.
template <Signs signs>
[[gnu::always_inline]] inline std::size_t ShortPairLine(const std::uint8_t* line,
                                                        std::uint64_t& pair) {
  const byteclass::Chunk chunk = byteclass::LoadChunk(line);
  // Bit 31 stands for a LF when the chunk has none: no end of a second run is there.
  const std::size_t lineFeed = LowestBitAtMost<31>(byteclass::Equal(chunk, '\n') | 0x80000000u);
  // Without signs, a leading "-" is the first non-digit, which is no separator.
  const auto notMinus1 =
      signs == Signs::minus
          ? static_cast<std::uint64_t>(std::int64_t{plainLineBytes.notMinus[line[0]]})
          : ~std::uint64_t{0};
  const std::uint64_t nonDigits = std::uint64_t{byteclass::Digits(chunk)} ^ notMinus1;
  const std::size_t end1 = LowestBitAtMost<16>(nonDigits);
  // The table alone: a test for a space in front of it, which most separators are, saves a short
  // line about a tenth of an instruction, but GCC then lays out the plain loop about one and a
  // half per cent worse.
  if (!separatorBytes[line[end1]]) {
    return 0;
  }
  // Without signs, a "-" behind the separator leaves the second number no digits.
  const std::size_t negative2 = signs == Signs::minus ? plainLineBytes.minus[line[end1 + 1]] : 0;
  const std::size_t start2 = end1 + 1 + negative2;  // the second number's first digit
  const std::size_t length2 = LowestBitAtMost<16>(nonDigits >> start2);
  if (((end1 + notMinus1) | (length2 - 1)) >= 8) {
    return 0;
  }
  const std::size_t end2 = start2 + length2;
  // A LF right behind the second number is marked the likely way, so that its line goes straight
  // on to the conversion rather than out of the loop and back.
  if (end2 != lineFeed) [[unlikely]] {
    if (end2 + 1 != lineFeed || line[end2] != '\r') {
      return 0;
    }
  }
  pair = byteclass::TwoShortNumberValues(line + end1, end1, line + end2, length2,
                                         static_cast<std::ptrdiff_t>(notMinus1 + 2 * negative2));
  return lineFeed + 1;
}

// Where the four steps of a segment line (ReadInteger, ReadEnd, ReadInteger, ReadLineEnd) go on
// after a line step: nowhere (the line is read), from the first step, or, after a refill made
// where the rules make it, within the first or second number or after the CR of the line end
// (the steps in front of it are done, and cannot have failed).
enum class PairLineStep : std::uint8_t { done, fromFirst, inFirst, inSecond, inLineEnd };

// The longest start of a line copied in front of the buffer when a refill splits the line: the
// room there holds it and the 16 bytes that each number's conversion reads in front of its last
// digit. A line that starts further from the buffer's end is read without a refill, or by the
// rules.
inline constexpr std::int32_t longestSplitStart = 47;

// The shape with the first number in the second's place too: when only the first number is in
// front of the refill, it is converted twice.
[[gnu::always_inline]] inline PairShape FirstNumberTwice(PairShape shape) {
  shape.end2 = shape.end1;
  shape.length2 = shape.length1;
  shape.negative2 = shape.negative1;
  return shape;
}

// Whether the number of `length` digits that ends at `end` is in range without a conversion: up
// to nine digits, or ten of which the first is "0" or "1" (below 2000000000).
[[gnu::always_inline]] inline bool SurelyInRange(const std::uint8_t* line, std::uint32_t end,
                                                 std::uint32_t length) {
  return length <= 9 || (length == 10 && line[end - 10] <= '1');
}

// The step of the line that the refill at the end of the `left` bytes from `line` comes in, when
// those bytes, whose non-digits `nonDigits` gives (ShapeOf), are the start of a plain line; the
// numbers wholly in front of the refill are in range. fromFirst otherwise, and for a number in
// front of the refill that is out of range, which the rules report before they refill. The
// numbers are converted again with the line after the refill. The first number's end is tested
// on its own first: about half of the split lines are split in it, and the rest of the shape,
// with its loads, is then not taken.
[[gnu::always_inline]] inline PairLineStep SplitStep(const std::uint8_t* line, std::int32_t left,
                                                     std::uint64_t nonDigits) {
  const auto bytesLeft = static_cast<std::uint32_t>(left);
  if (FirstNumberEnd(line, nonDigits) == bytesLeft) {
    return PairLineStep::inFirst;  // the first number, its sign, or nothing but the refill
  }
  const PairShape shape = ShapeOf(line, nonDigits);
  // The first number, 1 to 16 digits, and a separator are in front of the refill.
  if (shape.length1 - 1 >= 16 || !separatorBytes[line[shape.end1]]) {
    return PairLineStep::fromFirst;
  }
  // Numbers that are certainly in range are converted after the refill only; others are
  // converted here too, for the test of the range.
  std::uint64_t numbers;
  if (shape.end2 == bytesLeft) {
    // The second number's digits, its sign, or nothing after the separator.
    return SurelyInRange(line, shape.end1, shape.length1) ||
                   PairWordValues(line, FirstNumberTwice(shape), numbers)
               ? PairLineStep::inSecond
               : PairLineStep::fromFirst;
  }
  if (line[shape.end2] == '\r' && shape.end2 + 1 == bytesLeft && shape.length2 - 1 < 16 &&
      ((SurelyInRange(line, shape.end1, shape.length1) &&
        SurelyInRange(line, shape.end2, shape.length2)) ||
       PairWordValues(line, shape, numbers))) {
    return PairLineStep::inLineEnd;
  }
  return PairLineStep::fromFirst;
}

}  // namespace linestep
