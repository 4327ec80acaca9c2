// The value of a run of decimal digits, eight at a time in one 64-bit word: the conversion of
// the common token by ReadInteger's rules, and of the numbers the single-number step reads.
#pragma once

#include <cstdint>
#include <cstring>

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

inline constexpr std::uint64_t zeroDigits = 0x3030303030303030;  // "0" in every byte

// Whether all eight bytes of `word` are decimal digits: each has 3 in its upper half, and adding
// 6 leaves it there. A byte that carries into the one above it fails the first test itself.
[[gnu::always_inline]] inline bool EightDigits(std::uint64_t word) {
  const std::uint64_t upper = 0xF0F0F0F0F0F0F0F0;
  return ((word & upper) | ((word + 0x0606060606060606) & upper) >> 4) == 0x3333333333333333;
}

inline constexpr std::int32_t maxPlainLength = 10;  // digits of 2147483647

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

}  // namespace fast
