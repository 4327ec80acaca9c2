// Inputs whose result is known without counting.
#pragma once

#include <string>

namespace inputs {

// `count` segment lines in which every later segment lies strictly above and to the right of
// every earlier one, so that each of the (count - 1) * count / 2 pairs passes.
inline std::string RisingSegments(int count, int base = 1000000) {
  std::string bytes = std::to_string(count) + "\n";
  for (int i = 1; i <= count; ++i) {
    bytes += std::to_string(base + i) + " " + std::to_string(2 * base + i) + "\n";
  }
  return bytes;
}

}  // namespace inputs
