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

// The value of 8 to 10 bytes that are known to be decimal digits: the last eight as one word,
// and the one or two in front of them.
[[gnu::always_inline]] inline std::uint64_t LongDigitsValue(const std::uint8_t* bytes,
                                                            std::int32_t length) {
  std::uint64_t last;
  std::memcpy(&last, bytes + length - 8, sizeof last);
  const std::uint64_t head = length == 10  ? (bytes[0] - '0') * 10 + (bytes[1] - '0')
                             : length == 9 ? static_cast<std::uint32_t>(bytes[0] - '0')
                                           : 0;
  return head * 100000000 + EightDigitsValue(last - zeroDigits);
}

// The length of the token at `bytes` when it is 1 to 10 decimal digits ended by a byte of 32 or
// below and its value is at most 2147483647, with that value in `value`; 0 for any other token.
// 16 bytes from `bytes` on must be in the buffer, so that the token and its end are there.
[[gnu::always_inline]] inline std::int32_t PlainDecimalToken(const std::uint8_t* bytes,
                                                             std::int32_t& value) {
  const std::uint32_t digitMask = scan::Digits(scan::LoadChunk(bytes));
  const auto length = static_cast<std::int32_t>(__builtin_ctz(~digitMask));  // 0 to 16
  if (length == 0 || length > 10 || bytes[length] > 32) {
    return 0;
  }
  std::uint64_t result;
  if (length < 8) {
    std::uint64_t first;
    std::memcpy(&first, bytes, sizeof first);
    // Bytes past the token may borrow from the bytes above them, never from the digits below;
    // the shift drops them and puts leading zero digits in front.
    result = EightDigitsValue((first - zeroDigits) << (8 * (8 - length)));
  } else {
    result = LongDigitsValue(bytes, length);
    if (result > 2147483647) {
      return 0;
    }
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
