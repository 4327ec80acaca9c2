// Independent models for the fuzz targets, written straight from the rules and a different
// way from the product: the conversion accumulates in 128 bits over the bytes with an index
// from 0, and the reader walks the whole file byte by byte with no buffer at all.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

// Ends the fuzz run with a message when a checked condition does not hold.
#define FUZZ_CHECK(condition)                                                            \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (false)

namespace reference {

__extension__ using Wide = unsigned __int128;

struct Conversion {
  std::int32_t value = 0;
  std::int32_t errorPosition = 0;
};

inline Conversion Convert(std::string_view token) {
  const std::size_t length = token.size();
  std::size_t i = 0;
  bool negative = false;
  if (i < length && (token[i] == '+' || token[i] == '-')) {
    negative = token[i] == '-';
    ++i;
  }
  unsigned radix = 10;
  if (i < length) {
    const char first = token[i];
    const bool hexZero =
        first == '0' && i + 1 < length && (token[i + 1] == 'x' || token[i + 1] == 'X');
    if (first == '$' || first == 'x' || first == 'X' || hexZero) {
      radix = 16;
      i += hexZero ? 2 : 1;
    } else if (first == '%') {
      radix = 2;
      ++i;
    } else if (first == '&') {
      radix = 8;
      ++i;
    }
  }
  while (i + 1 < length && token[i] == '0') {
    ++i;
  }
  const auto position = [&i] { return static_cast<std::int32_t>(i + 1); };
  if (i >= length) {
    return {0, position()};
  }
  const Wide limit = radix != 10 ? 0xFFFFFFFFu : (negative ? 2147483648u : 2147483647u);
  constexpr std::string_view lower = "0123456789abcdef";
  constexpr std::string_view upper = "0123456789ABCDEF";
  Wide accumulated = 0;
  for (; i < length; ++i) {
    std::size_t digit = lower.find(token[i]);
    if (digit == std::string_view::npos) {
      digit = upper.find(token[i]);
    }
    if (digit == std::string_view::npos || digit >= radix) {
      return {0, position()};
    }
    accumulated = accumulated * radix + digit;
    if (accumulated > limit) {
      return {0, position()};
    }
  }
  std::uint32_t pattern = static_cast<std::uint32_t>(accumulated);
  if (negative) {
    pattern = ~pattern + 1;
  }
  return {static_cast<std::int32_t>(pattern), 0};
}

// A file open for reading, as a position in its whole contents.
struct Reader {
  std::string contents;
  std::size_t position = 0;
  std::uint16_t pending = 0;

  bool AtEnd() const { return position >= contents.size(); }
  std::uint8_t Current() const { return static_cast<std::uint8_t>(contents[position]); }

  std::int32_t ReadInteger() {
    if (pending != 0) {
      return 0;
    }
    while (!AtEnd() && Current() <= 32 && Current() != 26) {
      ++position;
    }
    std::string token;
    while (!AtEnd() && Current() > 32 && token.size() < 255) {
      token += contents[position++];
    }
    if (token.empty()) {
      return 0;  // the end of the file or a 26
    }
    const Conversion conversion = Convert(token);
    if (conversion.errorPosition != 0) {
      pending = 106;
    }
    return conversion.value;
  }

  void ReadLineEnd() {
    if (pending != 0) {
      return;
    }
    while (!AtEnd() && Current() != 10 && Current() != 13 && Current() != 26) {
      ++position;
    }
    if (AtEnd() || Current() == 26) {
      return;
    }
    const bool carriageReturn = Current() == 13;
    ++position;
    if (carriageReturn && !AtEnd() && Current() == 10) {
      ++position;
    }
  }

  void Reset() {
    if (pending == 0) {
      position = 0;
    }
  }
};

}  // namespace reference
