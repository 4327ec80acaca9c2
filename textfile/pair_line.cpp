// The general step of a line of two numbers: blanks in front of and between them, a "+" or a
// "-", up to 16 digits each, and anything up to the line end behind them, the two numbers within
// the 32 bytes from the line's start. The body takes it for the lines that the plain step
// declines, the edge step for a whole line near the buffer's end.
//
// The 32 bytes are classed once, in two masks: the bytes above 32, whose runs are the numbers'
// tokens, and the bytes 10 to 26, among them every byte a line end search stops at (LF, CR, 26).
// The first mask counts a 26 as a blank, which the rules do not; but when the first of the bytes
// 10 to 26 stands behind the second number and is a LF or a CR, no 26 stands in front of it, the
// masks tell what the rules' classes tell, and that byte is the line end. Every other line (a
// line end or a 26 among the blanks, a line end past the 32 bytes, another byte of 10 to 26
// behind the numbers) is read again with the rules' classes, by a step of its own.
#include <algorithm>
#include <array>
#include <cstdint>

#include "textfile/bytes.h"
#include "textfile/fast_paths.h"
#include "textfile/textfile.h"

namespace {

// Per byte, the sign a number may open with: 1 for a "+", -1 for a "-", 0 for any other byte.
// Its bit 0 is 1 when the digits start behind the byte, and shifted right by one it is -1 for
// a negative number, 0 otherwise.
constexpr std::array<std::int8_t, 256> signBytes = [] {
  std::array<std::int8_t, 256> bytes{};
  bytes['+'] = 1;
  bytes['-'] = -1;
  return bytes;
}();

struct NumberPair {
  std::size_t stop2;  // offset of the blank behind the second number; 0 for no such pair
  std::int32_t first;
  std::int32_t second;
};

// The magnitude with the sign of `sign` (a signBytes value) without a branch: with n its -1 or
// 0, (m ^ n) - n is -m or m.
[[gnu::always_inline]] inline std::int32_t Signed(std::uint32_t magnitude, std::int32_t sign) {
  const auto negative = static_cast<std::uint32_t>(sign >> 1);
  return static_cast<std::int32_t>((magnitude ^ negative) - negative);
}

// The two numbers that the first two runs of `nonBlank` (bit i for byte i of the 32 from `line`
// on) stand for, as ReadInteger reads them: each run an optional "+" or "-" and 1 to 16 decimal
// digits, followed by a blank within the 32 bytes, its value in -2147483648 to 2147483647.
[[gnu::always_inline]] inline NumberPair NumbersIn32(const std::uint8_t* line,
                                                     std::uint32_t nonBlank) {
  // Adding a run's first bit clears the run and sets the bit of the blank behind it; the carry
  // leaves the top when the run reaches the last of the 32 bytes.
  const std::uint32_t past1 = nonBlank + (nonBlank & (0u - nonBlank));
  const std::uint32_t rest = nonBlank & past1;  // the runs behind the first
  const std::uint32_t past2 = rest + (rest & (0u - rest));
  if (past2 == 0) {
    return {0, 0, 0};  // fewer than two runs, or one that reaches the last byte
  }
  const auto at1 = static_cast<std::size_t>(__builtin_ctz(nonBlank));
  const auto stop1 = static_cast<std::size_t>(__builtin_ctz(past1));
  const auto at2 = static_cast<std::size_t>(__builtin_ctz(rest));
  const auto stop2 = static_cast<std::size_t>(__builtin_ctz(past2));
  const std::int32_t sign1 = signBytes[line[at1]];
  const std::int32_t sign2 = signBytes[line[at2]];
  // The digits: the run behind the sign, each of whose bytes must be a digit. A sign alone has
  // none, and is declined by the length test with runs of more than 16.
  const auto length1 = static_cast<std::int32_t>(stop1 - at1) - (sign1 & 1);
  const auto length2 = static_cast<std::int32_t>(stop2 - at2) - (sign2 & 1);
  // Both lengths 1 to 8, or 1 to 16, in one unsigned comparison: a length of 0 becomes the
  // largest value, and the "or" of two numbers below 2^k is below 2^k exactly when both are.
  const std::uint32_t lengths =
      static_cast<std::uint32_t>(length1 - 1) | static_cast<std::uint32_t>(length2 - 1);
  if (lengths < 8) {
    // Below 10^8, so always in range.
    std::uint32_t values[2];
    if (!byteclass::TwoShortDigitRunValues(line + stop1, length1, line + stop2, length2, values)) {
      return {0, 0, 0};
    }
    return {stop2, Signed(values[0], sign1), Signed(values[1], sign2)};
  }
  if (lengths >= 16 || !byteclass::TwoDigitRuns(line + stop1, length1, line + stop2, length2)) {
    return {0, 0, 0};
  }
  std::uint64_t values[2];
  byteclass::TwoDigitRunValues(line + stop1, length1, line + stop2, length2, values);
  if ((values[0] > 2147483647u + static_cast<std::uint32_t>(sign1 < 0)) |
      (values[1] > 2147483647u + static_cast<std::uint32_t>(sign2 < 0))) {
    return {0, 0, 0};
  }
  return {stop2, Signed(static_cast<std::uint32_t>(values[0]), sign1),
          Signed(static_cast<std::uint32_t>(values[1]), sign2)};
}

// The general step with the rules' classes: the tokens are the runs of bytes that are no blank
// (a 26 among them), and PastLineEnd finds the line end behind the second number.
[[gnu::noinline]] std::int32_t PairLineByRulesClasses(const std::uint8_t* line, std::int32_t left,
                                                      std::int32_t& first, std::int32_t& second) {
  const byteclass::Chunk low = byteclass::LoadChunk(line);
  const byteclass::Chunk high = byteclass::LoadChunk(line + 16);
  const NumberPair pair =
      NumbersIn32(line, ~(byteclass::Blanks(low) | byteclass::Blanks(high) << 16));
  if (pair.stop2 == 0) {
    return 0;
  }
  const std::int32_t next = fast::PastLineEnd(line, static_cast<std::int32_t>(pair.stop2), left);
  if (next == 0) {
    return 0;
  }
  first = pair.first;
  second = pair.second;
  return next;
}

// The line end of a line whose first 32 bytes hold none of the bytes 10 to 26 and whose 33rd
// is no LF or CR, with more than 32 bytes left: searched for from that byte on, as PastLineEnd
// would.
[[gnu::noinline]] std::int32_t PastLineEndBehind32(const std::uint8_t* line, std::int32_t left) {
  return fast::PastLineEndBySearch(line, 32, left);
}

}  // namespace

std::int32_t GeneralPairLine(const std::uint8_t* line, std::int32_t left, std::int32_t& first,
                             std::int32_t& second) {
  const byteclass::Chunk low = byteclass::LoadChunk(line);
  const byteclass::Chunk high = byteclass::LoadChunk(line + 16);
  const NumberPair pair =
      NumbersIn32(line, byteclass::Above32(low) | byteclass::Above32(high) << 16);
  if (pair.stop2 == 0) {
    return 0;  // with a 26 counted as a blank; the rules' classes cannot do better
  }
  // The first byte of 10 to 26, at 32 when there is none. One in front of the second number's
  // end is a line end or a 26 among the blanks, for the rules' classes.
  const std::uint64_t ends = byteclass::TenTo26(low) | byteclass::TenTo26(high) << 16;
  const auto end = static_cast<std::size_t>(__builtin_ctzll(ends | std::uint64_t{1} << 32));
  if (end < pair.stop2) {
    return PairLineByRulesClasses(line, left, first, second);
  }
  if (end >= static_cast<std::size_t>(left)) {
    return 0;  // no line end before the stop byte
  }
  // As PastLineEnd: a LF, or a CR with the byte behind it in the buffer too. At 32 that byte
  // lies past the mask, and nothing in front of it is a line end or a 26.
  std::int32_t next;
  if (line[end] == 10) {
    next = static_cast<std::int32_t>(end + 1);
  } else if (line[end] == 13) {
    if (end + 1 >= static_cast<std::size_t>(left)) {
      return 0;
    }
    next = static_cast<std::int32_t>(end + (line[end + 1] == 10 ? 2 : 1));
  } else if (end == 32) {
    next = PastLineEndBehind32(line, left);
    if (next == 0) {
      return 0;
    }
  } else {
    return PairLineByRulesClasses(line, left, first, second);  // a 26, or a control byte
  }
  first = pair.first;
  second = pair.second;
  return next;
}
