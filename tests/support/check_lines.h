// The lines of the body's checks, found by the name each one carries ("// check: NAME" at the
// end of its line), and the line of that source that addr2line names for an address.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <string>

#include "tests/support/process.h"

namespace support {

// Name to line number, for every marked check of `source`.
inline std::map<std::string, int> CheckLines(const std::string& source) {
  std::map<std::string, int> lines;
  std::ifstream in(source);
  static const std::regex marked(R"(^\s*CheckIo\(\);\s*// check: (.+)$)");
  int number = 0;
  std::smatch match;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (std::regex_match(line, match, marked)) {
      lines[match[1]] = number;
    }
  }
  return lines;
}

// The line of `fileName` that plain `addr2line -e binary address` names, or 0 when it names
// another file or none.
inline int NamedLine(const std::string& addr2line, const std::string& binary, std::uint64_t address,
                     const std::string& fileName, std::string& said) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(address));
  RunOptions options;
  options.argv = {addr2line, "-e", binary, text};
  said = Run(options).out;
  std::string quoted;
  for (const char c : fileName) {
    quoted += c == '.' ? std::string("\\.") : std::string(1, c);
  }
  std::smatch match;
  const std::regex named("^.*/" + quoted + ":([0-9]+)( \\(discriminator [0-9]+\\))?\n$");
  return std::regex_match(said, match, named) ? std::stoi(match[1]) : 0;
}

}  // namespace support
