// The common cases of ReadInteger and ReadLineEnd, inline in the caller, and of the steps the
// program takes on whole lines: a line of two numbers, and lines passed over.
//
// Each looks only at bytes already in the buffer and changes the record only when the whole
// operation can be finished there without a refill: a decimal token (a sign, up to 16 digits)
// with the byte that ends it, a line end, a line of two such numbers, or whole lines. Anything
// else (a refill, a radix prefix, a 26, a CR at the buffer's end, a value out of range, a
// pending failure, a record not open for reading) is left to the full rules in reading.cpp,
// which start again from the record as it stood. Both ways give the same record, the same
// targets and the same reads.
#pragma once

#include <cstdint>
#include <cstring>

#include "textfile/scan.h"

namespace fast {

// The value of eight decimal digits, one per byte, the first digit in the lowest byte. First
// each even byte takes 10 times its digit plus the next one (four two-digit pairs, P0 to P3);
// then two multiplications weight P0 and P2 by 1000000 and 100, and P1 and P3 by 10000 and 1,
// so that the sum of all four lands in the upper 32 bits.
[[gnu::always_inline]] inline std::uint32_t EightDigitsValue(std::uint64_t digits) {
  const std::uint64_t pairs = digits * 10 + (digits >> 8);  // 10 * d0 + d1 in bytes 0, 2, 4, 6
  const std::uint64_t mask = 0x000000FF000000FF;
  const std::uint64_t highPairs = (pairs & mask) * (100 + (std::uint64_t{1000000} << 32));
  const std::uint64_t lowPairs = ((pairs >> 16) & mask) * (1 + (std::uint64_t{10000} << 32));
  return static_cast<std::uint32_t>((highPairs + lowPairs) >> 32);
}

// The first position from `pos` on whose byte is not a blank (32 or below, but not 26), or
// `end`. Blanks before a token are few, so a byte at a time.
[[gnu::always_inline]] inline std::int32_t PastBlanks(const std::uint8_t* buffer, std::int32_t pos,
                                                      std::int32_t end) {
  while (pos < end && buffer[pos] <= 32 && buffer[pos] != 26) {
    ++pos;
  }
  return pos;
}

inline constexpr std::uint64_t zeroDigits = 0x3030303030303030;  // "0" in every byte

// Whether all eight bytes of `word` are decimal digits: each has 3 in its upper half, and adding
// 6 leaves it there. A byte that carries into the one above it fails the first test itself.
[[gnu::always_inline]] inline bool EightDigits(std::uint64_t word) {
  const std::uint64_t upper = 0xF0F0F0F0F0F0F0F0;
  return ((word & upper) | ((word + 0x0606060606060606) & upper) >> 4) == 0x3333333333333333;
}

inline constexpr std::int32_t maxPlainLength = 10;  // digits of 2147483647

// Classes of the bytes from `pos` on, one bit per byte, bit 0 for byte `pos`: over the 32 bytes
// from `pos`, or, where fewer are left, over those before `end`, seen through the 32 bytes that
// end there. Bytes at or past `end` are in no class. Needs end >= 32 and pos <= end.
struct ByteClasses {
  std::uint64_t blanks;
  std::uint64_t digits;
};

[[gnu::always_inline]] inline ByteClasses ClassesFrom(const std::uint8_t* buffer, std::int32_t pos,
                                                      std::int32_t end) {
  const std::int32_t start = end - pos >= 2 * scan::chunkSize ? pos : end - 2 * scan::chunkSize;
  const std::uint32_t blanks = scan::MaskOf32(
      buffer + start, [](byteclass::Chunk chunk) { return byteclass::Blanks(chunk); });
  const std::uint32_t digits = scan::MaskOf32(
      buffer + start, [](byteclass::Chunk chunk) { return byteclass::Digits(chunk); });
  const auto shift = static_cast<unsigned>(pos - start);  // 0 to 32
  return {std::uint64_t{blanks} >> shift, std::uint64_t{digits} >> shift};
}

// A token that may be a number: the first run of non-blank bytes among `nonBlank` (bit i for
// offset i from `pos`; bits past what the classes cover are set), when it is an optional "+" or
// "-" and 1 to 16 decimal digits, ended by a blank the classes cover.
struct NumberToken {
  std::int32_t stop;    // offset of the blank behind the token; 0 when it is no such token
  std::int32_t length;  // its digits
  bool negative;
};

[[gnu::always_inline]] inline NumberToken FirstToken(const std::uint8_t* buffer, std::int32_t pos,
                                                     std::uint64_t nonBlank, std::uint64_t digits) {
  const std::uint64_t start = nonBlank & (0 - nonBlank);
  const std::uint64_t token = nonBlank & ~(nonBlank + start);  // the run of bits from `start` on
  NumberToken result{0, 0, false};
  if (token == 0 || (token >> 32) != 0) {
    return result;  // the token reaches past what the classes cover
  }
  const auto at = static_cast<std::int32_t>(__builtin_ctzll(start));
  const auto stop = static_cast<std::int32_t>(__builtin_ctzll(token + start));
  std::int32_t digitsFrom = at;
  const std::uint64_t nonDigits = token & ~digits;
  if (nonDigits != 0) {
    const std::uint8_t first = buffer[pos + at];
    if (nonDigits != start || token == start || (first != '-' && first != '+')) {
      return result;
    }
    result.negative = first == '-';
    digitsFrom = at + 1;
  }
  result.length = stop - digitsFrom;
  if (result.length <= 16) {
    result.stop = stop;
  }
  return result;
}

// The value of `length` (1 to 16) decimal digits that end just in front of `last`, one word of
// eight at a time: the eight bytes in front of `last` are read, and the eight before those for
// more than eight digits, and bytes in front of the digits become zero digits. Near the buffer's
// start, where those bytes are not there, the eight from the digits on are read instead and
// shifted to drop the ones past the word's digits.
[[gnu::always_inline]] inline std::uint64_t DigitsValue(const std::uint8_t* buffer,
                                                        std::int32_t last, std::int32_t length) {
  if (length > 8) {
    std::uint64_t low;
    std::uint64_t high;
    std::memcpy(&low, buffer + last - 8, sizeof low);  // last >= 9
    if (last >= 16) {
      std::memcpy(&high, buffer + last - 16, sizeof high);
      high = (high ^ zeroDigits) & ~std::uint64_t{0} << (8 * (16 - length));
    } else {
      std::memcpy(&high, buffer + last - length, sizeof high);
      high = (high ^ zeroDigits) << (8 * (16 - length));
    }
    return std::uint64_t{EightDigitsValue(high)} * 100000000 + EightDigitsValue(low ^ zeroDigits);
  }
  std::uint64_t word;
  if (last >= 8) {
    std::memcpy(&word, buffer + last - 8, sizeof word);
    return EightDigitsValue((word ^ zeroDigits) & ~std::uint64_t{0} << (8 * (8 - length)));
  }
  // The eight bytes from the digits on, shifted to drop the ones past them.
  std::memcpy(&word, buffer + last - length, sizeof word);
  return EightDigitsValue((word ^ zeroDigits) << (8 * (8 - length)));
}

// Whether a number's magnitude is in range, and its value.
[[gnu::always_inline]] inline bool SignedValue(std::uint64_t magnitude, bool negative,
                                               std::int32_t& value) {
  if (magnitude > 2147483647u + (negative ? 1u : 0u)) {
    return false;
  }
  const auto pattern = static_cast<std::uint32_t>(magnitude);
  value = static_cast<std::int32_t>(negative ? 0u - pattern : pattern);
  return true;
}

// The common token: an optional "+" or "-" and 1 to 10 decimal digits, in range. The digits in
// front of the last eight are taken one at a time, the last eight of a long token as one word.
// False for every other token, which ParseInteger takes by its full grammar.
[[gnu::always_inline]] inline bool PlainDecimalValue(const std::uint8_t* bytes, std::int32_t length,
                                                     std::int32_t& value) {
  const bool negative = length != 0 && bytes[0] == '-';
  const std::int32_t sign = length != 0 && (negative || bytes[0] == '+') ? 1 : 0;
  bytes += sign;
  length -= sign;
  if (length == 0 || length > maxPlainLength) {
    return false;
  }
  const std::int32_t single = length >= 8 ? length - 8 : length;
  std::uint64_t acc = 0;
  for (std::int32_t i = 0; i < single; ++i) {
    const std::uint32_t digit = static_cast<std::uint32_t>(bytes[i]) - '0';
    if (digit > 9) {
      return false;
    }
    acc = acc * 10 + digit;
  }
  if (length >= 8) {
    std::uint64_t last;
    std::memcpy(&last, bytes + single, sizeof last);
    if (!EightDigits(last)) {
      return false;
    }
    acc = acc * 100000000 + EightDigitsValue(last ^ zeroDigits);
  }
  return SignedValue(acc, negative, value);
}

// The number at `pos`, as ReadInteger reads it, when its token is one FirstToken takes and its
// value is in -2147483648 to 2147483647: the value goes to `value`, and the offset of the blank
// behind the token is returned. 0 for every other token, which the full rules take.
[[gnu::always_inline]] inline std::int32_t NumberAt(const std::uint8_t* buffer, std::int32_t pos,
                                                    const ByteClasses& classes,
                                                    std::int32_t& value) {
  const NumberToken token = FirstToken(buffer, pos, ~classes.blanks, classes.digits);
  if (token.stop == 0 ||
      !SignedValue(DigitsValue(buffer, pos + token.stop, token.length), token.negative, value)) {
    return 0;
  }
  return token.stop;
}

// The position just past the line end that ends the line at `pos`, when it is in the buffer: a
// LF, or a CR with the byte after it there too (one more when that byte is a LF). 0 when the
// line runs past the buffer or a 26 comes first. A LF right at `pos`, where a line end follows
// the last number of a line, is taken without a search.
[[gnu::always_inline]] inline std::int32_t PastLineEnd(const std::uint8_t* buffer, std::int32_t pos,
                                                       std::int32_t end) {
  if (pos < end && buffer[pos] == 10) {
    return pos + 1;
  }
  if (end - pos >= 2 && buffer[pos] == 13 && buffer[pos + 1] == 10) {
    return pos + 2;
  }
  std::int32_t found;
  if (end - pos >= 2 * scan::chunkSize) {
    // A line of up to 32 bytes, looked at once: the first LF, CR or 26 among them, which the
    // search below would find (a tab or another control byte in front of it is passed over).
    const std::uint32_t mask = scan::MaskOf32(
        buffer + pos, [](byteclass::Chunk chunk) { return byteclass::LineEndBytes(chunk); });
    found = mask != 0 ? pos + static_cast<std::int32_t>(__builtin_ctz(mask))
                      : scan::FindLineEndOrCtrlZ(buffer, pos + 2 * scan::chunkSize, end);
  } else {
    found = scan::FindLineEndOrCtrlZ(buffer, pos, end);
  }
  if (found == end) {
    return 0;
  }
  if (buffer[found] == 10) {
    return found + 1;
  }
  if (buffer[found] == 13 && found + 1 < end) {
    return found + (buffer[found + 1] == 10 ? 2 : 1);
  }
  return 0;
}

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
  // analysis as FirstToken's, written for two tokens at once in 32 bits: one test then finds
  // that neither has a sign, which FirstToken twice costs the line about a tenth more.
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
  bool negative1 = false;
  bool negative2 = false;
  std::int32_t sign1 = 0;
  std::int32_t sign2 = 0;
  const std::uint32_t nonDigits = (token1 | token2) & ~digits;
  if (nonDigits != 0) {
    // Only a sign in front of at least one digit.
    const auto isSign = [line](std::int32_t at) { return line[at] == '-' || line[at] == '+'; };
    if ((nonDigits & ~(start1 | start2)) != 0 ||
        ((nonDigits & start1) != 0 && (token1 == start1 || !isSign(at1))) ||
        ((nonDigits & start2) != 0 && (token2 == start2 || !isSign(at2)))) {
      return 0;
    }
    sign1 = (nonDigits & start1) != 0 ? 1 : 0;
    sign2 = (nonDigits & start2) != 0 ? 1 : 0;
    negative1 = line[at1] == '-';
    negative2 = line[at2] == '-';
  }
  const std::int32_t length1 = stop1 - at1 - sign1;
  const std::int32_t length2 = stop2 - at2 - sign2;
  if (length1 > 16 || length2 > 16) {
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
  // before `end`).
  const std::int32_t at = pos + stop;
  if (buffer[at] == 10) {
    next = at + 1;
  } else if (buffer[at] == 13 && at + 1 < end && buffer[at + 1] == 10) {
    next = at + 2;
  } else {
    next = PastLineEnd(buffer, at, end);
    if (next == 0) {
      return false;
    }
  }
  first = a;
  second = b;
  return true;
}

}  // namespace fast
