// The address of a report read back into the body's source: plain addr2line on it names the
// line of the check that failed and no other. Every call site of the check's failing half in
// the program is looked up, and runs of the program make single checks fail.
//
// The environment can point these tests at another build (such as the Windows one under Wine):
// DUNMAR_PROGRAM names the program, DUNMAR_LAUNCHER a program to start it with, DUNMAR_DRIVE_C
// a fixed folder to use as drive C:, DUNMAR_OBJDUMP and DUNMAR_ADDR2LINE the tools that read it.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "tests/support/check_lines.h"
#include "tests/support/process.h"
#include "tests/support/report.h"
#include "tests/support/test_name.h"

namespace {

namespace fs = std::filesystem;
using support::Setting;

const std::string program = Setting("DUNMAR_PROGRAM", DUNMAR_BINARY);
const std::string launcher = Setting("DUNMAR_LAUNCHER", "");
const std::string objdump = Setting("DUNMAR_OBJDUMP", OBJDUMP);
const std::string addr2line = Setting("DUNMAR_ADDR2LINE", ADDR2LINE);

std::string Objdump(const std::string& option) {
  support::RunOptions options;
  options.argv = {objdump, option, program};
  return support::Run(options).out;
}

// A report carries the low 32 bits of a link-time address; the image base gives the rest
// (nothing on Linux, the image base's high part on 64-bit Windows).
std::uint64_t FullAddress(const std::string& digits) {
  std::smatch match;
  const std::string headers = Objdump("-p");
  std::uint64_t high = 0;
  if (std::regex_search(headers, match, std::regex("ImageBase\\s+([0-9a-fA-F]+)"))) {
    high = std::stoull(match[1], nullptr, 16) & ~std::uint64_t{0xFFFFFFFF};
  }
  return high | std::stoull(digits, nullptr, 16);
}

int NamedBodyLine(std::uint64_t address, std::string& said) {
  return support::NamedLine(addr2line, program, address, "counting/body.cpp", said);
}

TEST(CheckAddressTest, EveryCallSiteNamesItsOwnCheck) {
  const std::map<std::string, int> checks = support::CheckLines(BODY_SOURCE);
  ASSERT_FALSE(checks.empty());
  std::set<int> checkLines;
  for (const auto& [name, line] : checks) {
    checkLines.insert(line);
  }

  // The instruction after each call of the failing half in the body: the address a report
  // names (the return address of the call, on x86 as on 64-bit ARM).
  std::istringstream code(Objdump("-d"));
  static const std::regex function(R"(^[0-9a-f]+ <(.+)>:$)");
  static const std::regex instruction(R"(^\s*([0-9a-f]+):\s)");
  static const std::regex call(R"(\s(call|bl)\s)");  // x86, 64-bit ARM
  std::set<int> named;
  int sites = 0;
  bool inBody = false;
  bool afterCall = false;
  std::smatch match;
  for (std::string line; std::getline(code, line);) {
    if (std::regex_match(line, match, function)) {
      inBody = match[1].str().find("ProgramBody") != std::string::npos;
      afterCall = false;
    }
    if (!inBody || !std::regex_search(line, match, instruction)) {
      continue;
    }
    if (afterCall) {
      ++sites;
      std::string said;
      const int bodyLine = NamedBodyLine(std::stoull(match[1], nullptr, 16), said);
      EXPECT_EQ(checkLines.count(bodyLine), 1u) << "0x" << match[1] << " names " << said;
      named.insert(bodyLine);
    }
    afterCall = std::regex_search(line, call) && line.find("CheckIoFailed") != std::string::npos;
  }
  ASSERT_GT(sites, 0) << "no call of the check's failing half found in " << program;
  EXPECT_EQ(named, checkLines) << "every check of the body has its call site";
}

// One run of the program that fails at one check.
struct FailingCheck {
  const char* name;    // as marked in the body
  const char* input;   // null: no input file
  const char* output;  // "folder", "full" (/dev/full) or "" (an ordinary file)
  int number;
};

class FailingCheckTest : public ::testing::TestWithParam<FailingCheck> {};

TEST_P(FailingCheckTest, ReportNamesTheLineOfThatCheck) {
  const FailingCheck& check = GetParam();
  if (std::string(check.output) == "full" && !launcher.empty()) {
    GTEST_SKIP() << "a Linux device as the output file";
  }
  const std::string fixedDrive = Setting("DUNMAR_DRIVE_C", "");
  const std::string drive = fixedDrive.empty() ? support::MakeScratchDirectory() : fixedDrive;
  support::RemoveTree(drive + "/work");
  const std::string folder = drive + "/work/E";
  fs::create_directories(folder);
  if (check.input != nullptr) {
    support::WriteFile(folder + "/dunmar.in", check.input);
  }
  if (std::string(check.output) == "folder") {
    fs::create_directory(folder + "/dunmar.out");
  } else if (std::string(check.output) == "full") {
    fs::create_symlink("/dev/full", folder + "/dunmar.out");
  }

  support::RunOptions options;
  if (!launcher.empty()) {
    options.argv.push_back(launcher);
  }
  options.argv.push_back(program);
  options.directory = drive;
  const support::RunResult run = support::Run(options);
  support::RemoveTree(fixedDrive.empty() ? drive : drive + "/work");

  EXPECT_EQ(run.exitCode, check.number);
  const support::Report report = support::ParseReport(run.out);
  ASSERT_TRUE(report.wellFormed) << run.out;
  const std::map<std::string, int> checks = support::CheckLines(BODY_SOURCE);
  ASSERT_EQ(checks.count(check.name), 1u) << "no check marked \"" << check.name << "\"";
  std::string said;
  EXPECT_EQ(NamedBodyLine(FullAddress(report.address), said), checks.at(check.name)) << said;
}

INSTANTIATE_TEST_SUITE_P(
    Checks, FailingCheckTest,
    ::testing::Values(FailingCheck{"open", nullptr, "", 2}, FailingCheck{"count", "x\n", "", 106},
                      FailingCheck{"first number", "2\nx 1\n3 4\n", "", 106},
                      FailingCheck{"first number", "2\n1 2\nx 4\n", "", 106},
                      FailingCheck{"second number", "2\n1 x\n3 4\n", "", 106},
                      FailingCheck{"second number", "3\n1 2\n3 4\n5 x\n", "", 106},
                      FailingCheck{"output creation", "1\n1 2\n", "folder", 5},
                      FailingCheck{"write end", "1\n1 2\n", "full", 101}),
    [](const auto& info) {
      return support::TestName(std::string(info.param.name) + "_" + std::to_string(info.index));
    });

}  // namespace
