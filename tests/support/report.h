// Takes a run-time error report apart: its lines, each of which must end in CR LF.
#pragma once

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace support {

struct Report {
  bool wellFormed =
      false;  // every line ended by CR LF, the first two in their forms, an empty last
  int number = -1;
  std::string address;                 // the 8 digits of lines 1 and 2
  std::vector<std::string> backTrace;  // the 8 digits of each back-trace line
};

inline Report ParseReport(const std::string& out) {
  Report report;
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < out.size()) {
    const std::size_t end = out.find("\r\n", start);
    if (end == std::string::npos) {
      return report;  // a line without its CR LF
    }
    lines.push_back(out.substr(start, end - start));
    start = end + 2;
  }
  if (lines.size() < 3 || !lines.back().empty()) {
    return report;
  }
  static const std::regex first("Runtime error ([0-9]{1,5}) at \\$([0-9A-F]{8})");
  static const std::regex other("  \\$([0-9A-F]{8})");
  std::smatch match;
  if (!std::regex_match(lines[0], match, first)) {
    return report;
  }
  report.number = std::stoi(match[1]);
  report.address = match[2];
  if (lines[1] != "  $" + report.address) {
    return report;
  }
  for (std::size_t i = 2; i + 1 < lines.size(); ++i) {
    if (!std::regex_match(lines[i], match, other)) {
      return report;
    }
    report.backTrace.push_back(match[1]);
  }
  report.wellFormed = true;
  return report;
}

}  // namespace support
