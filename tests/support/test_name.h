// A text as the name of a parameterized test case, which may hold only letters, digits and "_":
// every other byte becomes "_".
#pragma once

#include <cctype>
#include <string>

namespace support {

inline std::string TestName(std::string text) {
  for (char& c : text) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
      c = '_';
    }
  }
  return text;
}

}  // namespace support
