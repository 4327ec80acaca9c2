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
#include <cstdint>

#include "textfile/bytes.h"

namespace generalstep {

// Per byte, what it makes of the number whose token it opens: how many bytes it takes in front
// of the digits (1 for a "+" or a "-"), and the factor of the number's magnitude (-1 for a "-").
inline constexpr std::array<std::uint8_t, 256> signWidths = [] {
  std::array<std::uint8_t, 256> widths{};
  widths['+'] = 1;
  widths['-'] = 1;
  return widths;
}();

inline constexpr std::array<std::int8_t, 256> signFactors = [] {
  std::array<std::int8_t, 256> factors{};
  factors.fill(1);
  factors['-'] = -1;
  return factors;
}();

// Where the first two tokens of the 32 bytes stand: the first byte of each, and the blank
// behind it.
struct TokenPair {
  std::uint64_t at1;
  std::uint64_t stop1;
  std::uint64_t at2;
  std::uint64_t stop2;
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
  tokens = {static_cast<std::uint64_t>(__builtin_ctzll(nonBlank)),
            static_cast<std::uint64_t>(static_cast<unsigned>(__builtin_ctzll(past1))),
            static_cast<std::uint64_t>(static_cast<unsigned>(__builtin_ctzll(rest))),
            static_cast<std::uint64_t>(static_cast<unsigned>(__builtin_ctzll(past2)))};
  return true;
}

// The magnitude times the sign's factor, in 32 bits: -2147483648 is its own negation.
[[gnu::always_inline]] inline std::int32_t Signed(std::uint32_t magnitude, std::int32_t factor) {
  return static_cast<std::int32_t>(magnitude * static_cast<std::uint32_t>(factor));
}

// The two numbers of the tokens, as ReadInteger reads them, when each token is an optional "+"
// or "-" and 1 to 16 decimal digits, its value in -2147483648 to 2147483647.
[[gnu::always_inline]] inline bool NumbersOf(const std::uint8_t* line, const TokenPair& tokens,
                                             std::int32_t& first, std::int32_t& second) {
  const std::uint8_t lead1 = line[tokens.at1];
  const std::uint8_t lead2 = line[tokens.at2];
  // The digits: the bytes behind the sign, each of which must be a digit. A sign alone has
  // none, and is declined by the length test with tokens of more than 16 digits.
  const std::uint64_t digits1 = tokens.stop1 - tokens.at1 - signWidths[lead1];
  const std::uint64_t digits2 = tokens.stop2 - tokens.at2 - signWidths[lead2];
  // Both counts 1 to 16 in one unsigned comparison: a count of 0 becomes the largest value,
  // and the "or" of two numbers below 16 is below 16 exactly when both are.
  if (((digits1 - 1) | (digits2 - 1)) >= 16) {
    return false;
  }
  const auto length1 = static_cast<std::int32_t>(digits1);
  const auto length2 = static_cast<std::int32_t>(digits2);
  const std::uint8_t* last1 = line + tokens.stop1;
  const std::uint8_t* last2 = line + tokens.stop2;
  // Most numbers are below 10^8, with leading zeros or not, and so in range.
  std::uint32_t shortValues[2];
  if (byteclass::TwoCheckedShortDigitRunValues(last1, length1, last2, length2, shortValues)) {
    first = Signed(shortValues[0], signFactors[lead1]);
    second = Signed(shortValues[1], signFactors[lead2]);
    return true;
  }
  if (!byteclass::TwoDigitRuns(last1, length1, last2, length2)) {
    return false;
  }
  std::uint64_t values[2];
  byteclass::TwoDigitRunValues(last1, length1, last2, length2, values);
  if ((values[0] > 2147483647u + static_cast<std::uint32_t>(signFactors[lead1] < 0)) |
      (values[1] > 2147483647u + static_cast<std::uint32_t>(signFactors[lead2] < 0))) {
    return false;
  }
  first = Signed(static_cast<std::uint32_t>(values[0]), signFactors[lead1]);
  second = Signed(static_cast<std::uint32_t>(values[1]), signFactors[lead2]);
  return true;
}

// The general step with the rules' classes, for the lines that PairLine hands on; in
// pair_line.cpp.
std::int32_t PairLineByRulesClasses(const std::uint8_t* line, std::int32_t left,
                                    std::int32_t& first, std::int32_t& second);

// The general step of the line from `line` on, wholly in the `left` bytes from it: the offset
// past its line end, with the numbers in `first` and `second`, or 0 when the rules must read it.
// Reads up to 49 bytes from `line` on, which the room behind the buffer holds for any line of the
// buffer, and 16 in front of it.
[[gnu::always_inline]] inline std::int32_t PairLine(const std::uint8_t* line, std::int32_t left,
                                                    std::int32_t& first, std::int32_t& second) {
  const byteclass::Chunk low = byteclass::LoadChunk(line);
  const byteclass::Chunk high = byteclass::LoadChunk(line + 16);
  TokenPair tokens;
  if (!TwoTokens(byteclass::Above32(low) | byteclass::Above32(high) << 16, tokens)) {
    // With a 26 counted as a blank. The rules' classes find no two tokens either, or a 26 in
    // one of them: a line whose two tokens they take has no 26 up to the second one's end.
    return 0;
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
  const auto end = static_cast<std::uint64_t>(static_cast<unsigned>(__builtin_ctzll(ends)));
  if (end < tokens.stop2) {
    return PairLineByRulesClasses(line, left, first, second);
  }
  if (end >= static_cast<std::uint64_t>(left)) {
    return 0;  // no line end before the stop byte
  }
  // As PastLineEnd: a LF, or a CR with the byte behind it in the buffer too.
  std::int32_t next;
  if (line[end] == 10) {
    next = static_cast<std::int32_t>(end + 1);
  } else if (line[end] == 13) {
    if (end + 1 >= static_cast<std::uint64_t>(left)) {
      return 0;
    }
    next = static_cast<std::int32_t>(end + (line[end + 1] == 10 ? 2 : 1));
  } else {
    // A 26, a control byte or no line end within the 48 bytes: the search goes on.
    return PairLineByRulesClasses(line, left, first, second);
  }
  std::int32_t a;
  std::int32_t b;
  if (!NumbersOf(line, tokens, a, b)) {
    return 0;  // no 26 in front of the line end: the classes were the rules'
  }
  first = a;
  second = b;
  return next;
}

}  // namespace generalstep
