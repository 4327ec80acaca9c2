// The common cases of ReadInteger and ReadLineEnd, inline in the caller.
//
// Each looks only at bytes already in the buffer and changes the record only when the whole
// operation can be finished there without a refill: a plain decimal token with the byte that
// ends it, or a line end. Anything else (a refill, a sign, a radix prefix, a 26, a CR at the
// buffer's end, a pending failure, a record not open for reading) is left to the full rules in
// reading.cpp, which start again from the record as it stood. Both ways give the same record,
// the same target and the same reads.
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

// The value of a token of 1 to 10 bytes that are known to be decimal digits, read through the
// eight bytes that end with its last one. They must all be readable: the token's own when it has
// eight or more, bytes of the buffer in front of it otherwise. Those in front of a shorter token
// become zero digits; a longer one adds its first one or two digits. XOR with "0" gives each
// digit's value without a borrow from the byte below it.
[[gnu::always_inline]] inline std::uint64_t DigitsValue(const std::uint8_t* bytes,
                                                        std::int32_t length) {
  std::uint64_t last;
  std::memcpy(&last, bytes + length - 8, sizeof last);
  last ^= zeroDigits;
  if (length < 8) {
    return EightDigitsValue(last & (~std::uint64_t{0} << (8 * (8 - length))));
  }
  const std::uint64_t head = length == 10  ? (bytes[0] - '0') * 10 + (bytes[1] - '0')
                             : length == 9 ? static_cast<std::uint32_t>(bytes[0] - '0')
                                           : 0;
  return head * 100000000 + EightDigitsValue(last);
}

// Whether all eight bytes of `word` are decimal digits: each has 3 in its upper half, and adding
// 6 leaves it there. A byte that carries into the one above it fails the first test itself.
[[gnu::always_inline]] inline bool EightDigits(std::uint64_t word) {
  const std::uint64_t upper = 0xF0F0F0F0F0F0F0F0;
  return ((word & upper) | ((word + 0x0606060606060606) & upper) >> 4) == 0x3333333333333333;
}

inline constexpr std::int32_t maxPlainLength = 10;  // digits of 2147483647

// The length of the token at `bytes` when it is 1 to 10 decimal digits ended by a byte of 32 or
// below and its value is at most 2147483647, with that value in `value`; 0 for any other token.
// 16 bytes from `bytes` on must be in the buffer, so that the token and its end are there.
[[gnu::always_inline]] inline std::int32_t PlainDecimalToken(const std::uint8_t* bytes,
                                                             std::int32_t& value) {
  const std::uint32_t digitMask = scan::Digits(scan::LoadChunk(bytes));
  const auto length = static_cast<std::int32_t>(__builtin_ctz(~digitMask));  // 0 to 16
  if (length == 0 || length > maxPlainLength || bytes[length] > 32) {
    return 0;
  }
  std::uint64_t result;
  if (length < 8) {
    // The eight bytes from the token on: the shift drops the ones past it and puts zero digits
    // in front.
    std::uint64_t first;
    std::memcpy(&first, bytes, sizeof first);
    result = EightDigitsValue((first ^ zeroDigits) << (8 * (8 - length)));
  } else {
    result = DigitsValue(bytes, length);
    if (result > 2147483647) {
      return 0;
    }
  }
  value = static_cast<std::int32_t>(result);
  return length;
}

// The same for a token at `pos` within the last 16 bytes of a buffer-full of at least 24: the
// digits are looked at through the 16 bytes that end at `end`, and the token and the byte that
// ends it must both lie before `end`. It stays apart from the one above because one function
// for both costs the common case about 8 instructions per number in tests it does not need.
[[gnu::always_inline]] inline std::int32_t PlainDecimalTokenNearEnd(const std::uint8_t* buffer,
                                                                    std::int32_t pos,
                                                                    std::int32_t end,
                                                                    std::int32_t& value) {
  const std::uint32_t digitMask =
      scan::MaskFrom(buffer, pos, end, [](__m128i chunk) { return scan::Digits(chunk); });
  const auto length = static_cast<std::int32_t>(__builtin_ctz(~digitMask));  // 0 to end - pos
  const std::int32_t stop = pos + length;
  if (length == 0 || length > maxPlainLength || stop >= end || buffer[stop] > 32) {
    return 0;
  }
  const std::uint64_t result = DigitsValue(buffer + pos, length);
  if (result > 2147483647) {
    return 0;
  }
  value = static_cast<std::int32_t>(result);
  return length;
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
  if (end - pos >= 2 * scan::chunkSize) {
    // A skipped line of up to 32 bytes ended by a LF, looked at once. Bit 31 stands in when no
    // byte is 26 or below: that byte is then no LF, and the search below takes over.
    const std::uint32_t mask =
        scan::MaskOf32(buffer + pos, [](__m128i chunk) { return scan::LineEndCandidates(chunk); });
    const std::int32_t first = pos + static_cast<std::int32_t>(__builtin_ctz(mask | 1u << 31));
    if (buffer[first] == 10) {
      return first + 1;
    }
  }
  const std::int32_t found = scan::FindLineEndOrCtrlZ(buffer, pos, end);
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

}  // namespace fast
