// The common cases of ReadInteger and ReadLineEnd, inline in the caller.
//
// Each looks only at bytes already in the buffer and changes the record only when the whole
// operation can be finished there without a refill: a decimal token (a sign, up to 16 digits)
// with the byte that ends it, or a line end. Anything else (a refill, a radix prefix, a 26, a CR
// at the buffer's end, a value out of range, a pending failure, a record not open for reading)
// is left to the full rules in reading.cpp, which start again from the record as it stood. Both
// ways give the same record, the same targets and the same reads.
#pragma once

#include <cstdint>

#include "textfile/digits.h"
#include "textfile/scan.h"

namespace fast {

// The first position from `pos` on whose byte is not a blank (32 or below, but not 26), or
// `end`. Blanks before a token are few, so a byte at a time.
[[gnu::always_inline]] inline std::int32_t PastBlanks(const std::uint8_t* buffer, std::int32_t pos,
                                                      std::int32_t end) {
  while (pos < end && buffer[pos] <= 32 && buffer[pos] != 26) {
    ++pos;
  }
  return pos;
}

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
//
// PastLineEndBySearch is its search alone, for a caller that has seen that the line end is
// neither a LF nor a CR LF right at `pos`.
[[gnu::always_inline]] inline std::int32_t PastLineEndBySearch(const std::uint8_t* buffer,
                                                               std::int32_t pos, std::int32_t end) {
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

[[gnu::always_inline]] inline std::int32_t PastLineEnd(const std::uint8_t* buffer, std::int32_t pos,
                                                       std::int32_t end) {
  if (pos < end && buffer[pos] == 10) {
    return pos + 1;
  }
  if (end - pos >= 2 && buffer[pos] == 13 && buffer[pos + 1] == 10) {
    return pos + 2;
  }
  return PastLineEndBySearch(buffer, pos, end);
}

}  // namespace fast
