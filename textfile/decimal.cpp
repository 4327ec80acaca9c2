// Decimal text of a signed 32-bit integer.
#include "textfile/textfile.h"

// Blanks fill up to `width` in front of the number, and the cut at `maxLength` takes the last
// digits first: -42 with width 5 and maxLength 4 gives two blanks and "-4".
void FormatDecimal(std::int32_t value, std::int32_t width, ShortText& destination,
                   std::int32_t maxLength) {
  // Digits are made from the end backwards; -2147483648 has the unsigned magnitude 2147483648.
  std::uint8_t digits[11];
  std::int32_t first = sizeof digits;
  std::uint32_t magnitude =
      value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  // Tested at the end, so that 0 still gives one digit.
  do {
    digits[--first] = static_cast<std::uint8_t>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) {
    digits[--first] = '-';
  }
  const std::int32_t textLength = static_cast<std::int32_t>(sizeof digits) - first;

  // The length is stored in one byte; a `maxLength` of 0 or less leaves an empty text.
  const std::int32_t max = maxLength < 255 ? maxLength : 255;
  std::int32_t length = 0;
  // In 64 bits, as a width near -2147483648 less the text's length would overflow 32.
  for (std::int64_t blanks = std::int64_t{width} - textLength; blanks > 0 && length < max;
       --blanks) {
    destination.bytes[length++] = ' ';
  }
  for (std::int32_t i = first; i < static_cast<std::int32_t>(sizeof digits) && length < max; ++i) {
    destination.bytes[length++] = digits[i];
  }
  destination.length = static_cast<std::uint8_t>(length);
}
