// Conversion of a token into a signed 32-bit integer.
//
// Grammar: an optional "+" or "-", an optional radix prefix ("$", "x", "X" or "0x", "0X" for 16,
// "%" for 2, "&" for 8), then digits. Decimal tokens cover -2147483648 to 2147483647; in the
// other radixes any 32-bit pattern can be written and is read as a signed value, and a minus
// sign negates the pattern with wrap-around.
#include "textfile/textfile.h"

namespace {

// 0 to 9 for "0" to "9", 10 to 15 for "A" to "F" and "a" to "f", 255 for anything else.
std::uint32_t DigitValue(std::uint8_t b) {
  if (b >= '0' && b <= '9') {
    return b - '0';
  }
  const std::uint8_t upper = static_cast<std::uint8_t>(b & ~0x20);
  if (upper >= 'A' && upper <= 'F') {
    return upper - 'A' + 10;
  }
  return 255;
}

}  // namespace

void ParseInteger(const std::uint8_t* bytes, std::int32_t length, std::int32_t& value,
                  std::int32_t& errorPosition) {
  if (fast::PlainDecimalValue(bytes, length, value)) {
    errorPosition = 0;
    return;
  }
  ParseIntegerByRules(bytes, length, value, errorPosition);
}

void ParseIntegerByRules(const std::uint8_t* bytes, std::int32_t length, std::int32_t& value,
                         std::int32_t& errorPosition) {
  // Positions are 1-based, as in the error position: byte p is bytes[p - 1].
  std::int32_t p = 1;
  bool negative = false;
  std::uint32_t radix = 10;
  auto byteAt = [bytes](std::int32_t position) { return bytes[position - 1]; };

  if (p <= length && byteAt(p) == '+') {
    ++p;
  } else if (p <= length && byteAt(p) == '-') {
    negative = true;
    ++p;
  }
  if (p <= length) {
    const std::uint8_t b = byteAt(p);
    if (b == '$' || b == 'x' || b == 'X') {
      radix = 16;
      ++p;
    } else if (b == '%') {
      radix = 2;
      ++p;
    } else if (b == '&') {
      radix = 8;
      ++p;
    } else if (b == '0' && p < length && (byteAt(p + 1) == 'x' || byteAt(p + 1) == 'X')) {
      radix = 16;
      p += 2;
    }
  }
  while (p < length && byteAt(p) == '0') {
    ++p;  // leading zeros; the last byte is never passed over here
  }
  if (p > length) {
    value = 0;
    errorPosition = p;  // the sign and the prefix used up the token
    return;
  }

  const std::uint64_t limit = radix != 10 ? 0xFFFFFFFFu : (negative ? 2147483648u : 2147483647u);
  std::uint64_t acc = 0;
  for (; p <= length; ++p) {
    const std::uint32_t digit = DigitValue(byteAt(p));
    if (digit >= radix) {
      value = 0;
      errorPosition = p;
      return;
    }
    acc = acc * radix + digit;  // at most 2^32 * 16, so no wrap-around in 64 bits
    if (acc > limit) {
      value = 0;
      errorPosition = p;
      return;
    }
  }
  std::uint32_t pattern = static_cast<std::uint32_t>(acc);
  if (negative) {
    pattern = 0u - pattern;
  }
  value = static_cast<std::int32_t>(pattern);
  errorPosition = 0;
}
