// Fuzz target: ParseInteger against the 128-bit reference over the same grammar, for every
// token of 0 to 255 bytes: the same value and the same error position, and a value of 0
// whenever the position is not 0.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tests/fuzz/reference.h"
#include "textfile/textfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::size_t length = size < 255 ? size : 255;
  std::int32_t value = -1;
  std::int32_t errorPosition = -1;
  ParseInteger(data, static_cast<std::int32_t>(length), value, errorPosition);
  const reference::Conversion expected =
      reference::Convert(std::string_view(reinterpret_cast<const char*>(data), length));
  FUZZ_CHECK(value == expected.value);
  FUZZ_CHECK(errorPosition == expected.errorPosition);
  FUZZ_CHECK(errorPosition == 0 || value == 0);
  FUZZ_CHECK(errorPosition >= 0 && errorPosition <= static_cast<std::int32_t>(length) + 1);
  return 0;
}
