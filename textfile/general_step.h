// The general step of a line of two numbers: blanks in front of and between them, a "+" or a
// "-", up to 16 digits each, and anything up to the line end behind them, the two numbers within
// the 32 bytes from the line's start. The line loop takes it for the lines that the plain step
// declines, and for a line a refill split when the plain step declines it after the refill.
//
// The 32 bytes are classed once, in two masks: the bytes above 32, whose runs are the numbers'
// tokens, and the bytes 10 to 26, among them every byte a line end search stops at (LF, CR, 26).
// The first mask counts a 26 as a blank, which the rules do not; but when the first of the bytes
// 10 to 26 stands behind the second number and is a LF or a CR, no 26 stands in front of it, the
// masks tell what the rules' classes tell, and that byte is the line end. When the 32 bytes hold
// none of 10 to 26, the 16 behind them are looked at for the line end. Every other line (a line
// end or a 26 among the blanks, another byte of 10 to 26 first behind the numbers, no line end
// within the 48 bytes) is read again with the rules' classes, by a step of its own. The digits
// are checked as they are converted.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "textfile/bytes.h"

namespace generalstep {

// Per byte, what it makes of the number whose token it opens, in three rows: one more than the
// bytes it takes in front of the digits (2 for a "+" or a "-", 1 for any other byte), so that the
// token's length less that is one less than its count of digits, which the length test takes;
// and for each of the two numbers its "-" in the pair of signs that the conversion takes
// (byteclass::TwoCheckedShortSignedDigitRunValues): 16 for the first number, 32 for the second,
// so that the "or" of the two is the pair. The rows are one array, which the step reaches from one
// address, of 32-bit words, which GCC joins and uses as offsets without widening them again.
enum SignRow : std::uint8_t { widthsAndOne, firstMinus, secondMinus };
inline constexpr std::array<std::array<std::uint32_t, 256>, 3> signCodes = [] {
  std::array<std::array<std::uint32_t, 256>, 3> codes{};
  codes[widthsAndOne].fill(1);
  codes[widthsAndOne]['+'] = 2;
  codes[widthsAndOne]['-'] = 2;
  codes[firstMinus]['-'] = byteclass::firstMinus;
  codes[secondMinus]['-'] = byteclass::secondMinus;
  return codes;
}();

// Where the first two tokens of the 32 bytes stand: the first byte of each, and the blank
// behind it.
struct TokenPair {
  std::size_t at1;
  std::size_t stop1;
  std::size_t at2;
  std::size_t stop2;
};

// The first two runs of `nonBlank` (bit i for byte i of the 32 bytes), when each has a blank
// behind it within the 32 bytes. Adding a run's first bit clears the run and sets the bit of
// the blank behind it; the carry leaves the top when the run reaches the last byte.
[[gnu::always_inline]] inline bool TwoTokens(std::uint32_t nonBlank, TokenPair& tokens) {
  const std::uint32_t past1 = nonBlank + (nonBlank & (0u - nonBlank));
  const std::uint32_t rest = nonBlank & past1;  // the runs behind the first
  const std::uint32_t past2 = rest + (rest & (0u - rest));
  if (past2 == 0) {
    return false;  // fewer than two runs, or one that reaches the last byte
  }
  tokens = {byteclass::LowestBitAt(nonBlank), byteclass::LowestBitAt(past1),
            byteclass::LowestBitAt(rest), byteclass::LowestBitAt(past2)};
  return true;
}

// The numbers of the runs of 1 to 16 bytes in front of the offsets `stop1` and `stop2` from
// `line`, of one more byte than `fewer1` and `fewer2`, with the pair of signs `signs`, when any of
// the two has more than eight digits behind its leading zeros: as NumbersOf, in pair_line.cpp.
bool LongNumbersOf(const std::uint8_t* line, std::size_t stop1, std::size_t fewer1,
                   std::size_t stop2, std::size_t fewer2, std::size_t signs, std::uint64_t& pair);

// The two numbers of the tokens, as ReadInteger reads them, when each token is an optional "+"
// or "-" and 1 to 16 decimal digits, its value in -2147483648 to 2147483647: the first in the
// low 32 bits of `pair`, the second in the high 32.
[[gnu::always_inline]] inline bool NumbersOf(const std::uint8_t* line, const TokenPair& tokens,
                                             std::uint64_t& pair) {
  const std::uint8_t lead1 = line[tokens.at1];
  const std::uint8_t lead2 = line[tokens.at2];
  // The digits: the bytes behind the sign, each of which must be a digit; their counts less one.
  // A sign alone has none, and is declined by the length test with tokens of more than 16 digits.
  const std::size_t fewer1 = tokens.stop1 - tokens.at1 - signCodes[widthsAndOne][lead1];
  const std::size_t fewer2 = tokens.stop2 - tokens.at2 - signCodes[widthsAndOne][lead2];
  const std::uint32_t signs = signCodes[firstMinus][lead1] | signCodes[secondMinus][lead2];
  // Both counts 1 to 16 in one unsigned comparison of the counts less one: a count of 0 wraps
  // round to the largest value, and the "or" of two numbers below 16 is below 16 exactly when
  // both are.
  if ((fewer1 | fewer2) >= 16) {
    return false;
  }
  const std::size_t digits1 = fewer1 + 1;
  const std::size_t digits2 = fewer2 + 1;
  const std::uint8_t* last1 = line + tokens.stop1;
  const std::uint8_t* last2 = line + tokens.stop2;
  // Most numbers are below 10^8, with leading zeros or not, and so in range.
  if (byteclass::TwoCheckedShortSignedDigitRunValues(last1, digits1, last2, digits2, signs, pair))
      [[likely]] {
    return true;
  }
  // Through a word of its own: a line loop's word, whose address the call would take, stays in a
  // register so.
  std::uint64_t numbers;
  if (!LongNumbersOf(line, tokens.stop1, fewer1, tokens.stop2, fewer2, signs, numbers)) {
    return false;
  }
  pair = numbers;
  return true;
}

// Whether the token from `at` to the blank at `stop` is a number that ReadInteger takes, as the
// conversion in NumbersOf finds most of them, without its value: an optional "+" or "-" and 1 to
// 16 digits, those in front of the last eight all "0". false for every other token, which may
// still be a number in range.
[[gnu::always_inline]] inline bool ShortNumberToken(const std::uint8_t* line, std::size_t at,
                                                    std::size_t stop) {
  const std::size_t fewer = stop - at - signCodes[widthsAndOne][line[at]];
  return fewer < 16 && byteclass::ShortDigitValues(byteclass::DigitRun(line + stop, fewer + 1));
}

// The general step with the rules' classes, for the lines that PairLineBefore hands on: the
// offset past the line end, or 0; in pair_line.cpp.
std::size_t PairLineByRulesClasses(const std::uint8_t* line, const std::uint8_t* stop,
                                   std::uint64_t& pair);

// PairLineByRulesClasses as PairLineBefore takes a line.
inline bool PairLineBeforeByRulesClasses(const std::uint8_t*& line, const std::uint8_t* stop,
                                         std::uint64_t& pair) {
  std::uint64_t numbers;  // see NumbersOf
  const std::size_t next = PairLineByRulesClasses(line, stop, numbers);
  if (next == 0) {
    return false;
  }
  line += next;
  pair = numbers;
  return true;
}

// The general step of the line at `line`, wholly in front of `stop`: true when it takes it, with
// `line` moved past its line end and the numbers in `pair` (the first in the low 32 bits, the
// second in the high 32); false, and nothing changed, when the rules must read it. Reads up to
// 50 bytes from `line` on, which the room behind the buffer holds for any line of the buffer,
// and 16 in front of it.
[[gnu::always_inline]] inline bool PairLineBefore(const std::uint8_t*& line,
                                                  const std::uint8_t* stop, std::uint64_t& pair) {
  const byteclass::Chunk low = byteclass::LoadChunk(line);
  const byteclass::Chunk high = byteclass::LoadChunk(line + 16);
  TokenPair tokens;
  if (!TwoTokens(byteclass::Above32(low) | byteclass::Above32(high) << 16, tokens)) [[unlikely]] {
    // With a 26 counted as a blank. The rules' classes find no two tokens either, or a 26 in
    // one of them: a line whose two tokens they take has no 26 up to the second one's end.
    return false;
  }
  std::uint64_t ends = byteclass::TenTo26(low) | byteclass::TenTo26(high) << 16;
  if (ends == 0) {
    // A line end behind a longer text: the 16 bytes behind the 32 are looked at too, and at 48
    // when none of them is one of 10 to 26 either.
    ends = std::uint64_t{byteclass::TenTo26(byteclass::LoadChunk(line + 32))} << 32 |
           std::uint64_t{1} << 48;
  }
  // The first byte of 10 to 26. One in front of the second number's end is a line end or a 26
  // among the blanks, for the rules' classes.
  const std::size_t end = byteclass::LowestBitAt(ends);
  if (end < tokens.stop2) [[unlikely]] {
    return PairLineBeforeByRulesClasses(line, stop, pair);
  }
  // As PastLineEnd: a LF, or a CR LF.
  std::size_t next;
  if (line[end] == 10) {
    next = end + 1;
  } else if (line[end] == 13 && line[end + 1] == 10) {
    next = end + 2;
  } else if (line + end + 1 < stop) {
    // A CR with another byte behind it, a 26, a control byte, or no line end within the 48
    // bytes: the rules' classes and search.
    return PairLineBeforeByRulesClasses(line, stop, pair);
  } else {
    return false;  // that byte is the last in front of `stop` or behind it
  }
  // A CR LF whose CR is the last byte in front of `stop` is declined too: the LF behind it is
  // stale.
  if (line + next > stop) [[unlikely]] {
    return false;
  }
  if (!NumbersOf(line, tokens, pair)) {
    return false;  // no 26 in front of the line end: the classes were the rules'
  }
  line += next;
  return true;
}

// PairLineBefore as the line steps give a line: the offset past its line end, with the numbers
// in `pair`, or 0 when the rules must read it.
[[gnu::always_inline]] inline std::size_t PastPairLineBefore(const std::uint8_t* line,
                                                             const std::uint8_t* stop,
                                                             std::uint64_t& pair) {
  const std::uint8_t* next = line;
  if (!PairLineBefore(next, stop, pair)) {
    return 0;
  }
  // A line the step takes has its line end behind it, so the offset is never 0: the compiler is
  // told so, and the line groups need no test of it.
  const auto offset = static_cast<std::size_t>(next - line);
  if (offset == 0) {
    __builtin_unreachable();
  }
  return offset;
}

// The general step of the line from `line` on, wholly in the `left` bytes from it: the offset
// past its line end, with the numbers in `pair`, or 0 when the rules must read it.
[[gnu::always_inline]] inline std::size_t PairLine(const std::uint8_t* line, std::int32_t left,
                                                   std::uint64_t& pair) {
  return PastPairLineBefore(line, line + left, pair);
}

}  // namespace generalstep
