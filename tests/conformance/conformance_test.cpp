// The whole program against the table in cases.txt: each case runs the built program once, in a
// fresh folder that plays drive C:, and checks the output file, the exit code, the report and
// the empty standard error.
//
// The environment can point the same table at another build: DUNMAR_PROGRAM names the program,
// DUNMAR_LAUNCHER a command to start it with (under Wine), and DUNMAR_DRIVE_C a fixed folder
// to use as drive C: instead of fresh ones.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "tests/support/process.h"
#include "tests/support/report.h"
#include "tests/support/test_name.h"

namespace {

namespace fs = std::filesystem;

enum class InputKind { bytes, none, noFolder, generated };
enum class OutputKind { bytes, unchanged, absent, counted };
// The lines of a generated input (see Generate); unknown for a word the table does not know.
enum class GeneratedShape { mixed, plain, unsignedPlain, unknown };

struct Case {
  std::string name;
  InputKind input = InputKind::bytes;
  std::string inputBytes;
  unsigned seed = 0;
  int generatedCount = 0;
  GeneratedShape generatedShape = GeneratedShape::mixed;
  bool hasBefore = false;
  std::string before;
  OutputKind output = OutputKind::counted;
  std::string outputBytes;
  int exitCode = 0;
  int reportNumber = -1;  // -1: no report, standard output stays empty
};

std::string Unescape(const std::string& quoted) {
  std::string bytes;
  for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
    if (quoted[i] != '\\') {
      bytes += quoted[i];
      continue;
    }
    const char escape = quoted[++i];
    switch (escape) {
      case 'n':
        bytes += '\n';
        break;
      case 'r':
        bytes += '\r';
        break;
      case 't':
        bytes += '\t';
        break;
      case 'x':
        bytes += static_cast<char>(std::stoi(quoted.substr(i + 1, 2), nullptr, 16));
        i += 2;
        break;
      default:
        bytes += escape;
    }
  }
  return bytes;
}

std::vector<Case> LoadCases() {
  std::vector<Case> cases;
  std::ifstream table(CASES_FILE);
  for (std::string line; std::getline(table, line);) {
    if (line.empty() || line[0] == '#') {
      continue;
    }
    const std::size_t space = line.find(' ');
    const std::string key = line.substr(0, space);
    const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
    if (key == "case") {
      cases.push_back(Case{});
      cases.back().name = value;
      continue;
    }
    Case& c = cases.back();
    if (key == "input") {
      if (value == "none") {
        c.input = InputKind::none;
      } else if (value == "nofolder") {
        c.input = InputKind::noFolder;
      } else if (value.rfind("generate ", 0) == 0) {
        c.input = InputKind::generated;
        std::string shape;
        std::istringstream(value.substr(9)) >> c.seed >> c.generatedCount >> shape;
        c.generatedShape = shape.empty()         ? GeneratedShape::mixed
                           : shape == "plain"    ? GeneratedShape::plain
                           : shape == "unsigned" ? GeneratedShape::unsignedPlain
                                                 : GeneratedShape::unknown;
      } else {
        c.inputBytes = Unescape(value);
      }
    } else if (key == "before") {
      c.hasBefore = true;
      c.before = Unescape(value);
    } else if (key == "output") {
      if (value == "unchanged") {
        c.output = OutputKind::unchanged;
      } else if (value == "absent") {
        c.output = OutputKind::absent;
      } else {
        c.output = OutputKind::bytes;
        c.outputBytes = Unescape(value);
      }
    } else if (key == "exit") {
      c.exitCode = std::stoi(value);
    } else if (key == "report") {
      c.reportNumber = std::stoi(value);
    }
  }
  return cases;
}

// A random input and, counted directly from its values, the result the program must write.
// Values of -60 to 60 with random separators and line ends; of the shape `plain`, values of
// -99999 to 99999 with one space and a LF, the lines of files of short numbers, which the line
// loops read in groups of four across every buffer-full; `unsignedPlain`, the same from 0 on.
std::string Generate(unsigned seed, int count, GeneratedShape shape, std::string& expected) {
  std::mt19937 random(seed);
  const bool plain = shape != GeneratedShape::mixed;
  int lowest = -60;
  int highest = 60;
  if (plain) {
    lowest = shape == GeneratedShape::unsignedPlain ? 0 : -99999;
    highest = 99999;
  }
  std::uniform_int_distribution<int> value(lowest, highest);
  std::uniform_int_distribution<int> pick(0, plain ? 0 : 2);
  const char* lineEnds[] = {"\n", "\r\n", "\r"};
  const char* separators[] = {" ", "\t", "   "};
  std::vector<std::pair<long, long>> segments;
  std::string bytes = std::to_string(count) + "\r\n";
  for (int i = 0; i < count; ++i) {
    segments.emplace_back(value(random), value(random));
    bytes += std::to_string(segments.back().first) + separators[pick(random)] +
             std::to_string(segments.back().second) + lineEnds[pick(random)];
  }
  long matches = 0;
  for (std::size_t p = 0; p < segments.size(); ++p) {
    for (std::size_t o = p + 1; o < segments.size(); ++o) {
      const auto [a, b] = segments[p];
      const auto [c, d] = segments[o];
      if (((a < c && b < d) || (a > c && b > d)) && a < d) {
        ++matches;
      }
    }
  }
  expected = std::to_string(count == 2 ? 0 : matches);
  return bytes;
}

class ConformanceTest : public ::testing::TestWithParam<Case> {};

TEST_P(ConformanceTest, RunsAsTheTableSays) {
  const Case& c = GetParam();
  const std::string fixedDrive = support::Setting("DUNMAR_DRIVE_C", "");
  const std::string drive = fixedDrive.empty() ? support::MakeScratchDirectory() : fixedDrive;
  support::RemoveTree(drive + "/work");
  const std::string folder = drive + "/work/E";
  const std::string inputPath = folder + "/dunmar.in";
  const std::string outputPath = folder + "/dunmar.out";

  std::string expected = c.outputBytes;
  if (c.input != InputKind::noFolder) {
    fs::create_directories(folder);
  }
  if (c.input == InputKind::bytes) {
    support::WriteFile(inputPath, c.inputBytes);
  } else if (c.input == InputKind::generated) {
    ASSERT_NE(c.generatedShape, GeneratedShape::unknown) << "input generate: no such shape";
    support::WriteFile(inputPath, Generate(c.seed, c.generatedCount, c.generatedShape, expected));
  }
  if (c.hasBefore) {
    support::WriteFile(outputPath, c.before);
  }

  support::RunOptions options;
  options.argv = support::ProgramCommand(support::Setting("DUNMAR_PROGRAM", DUNMAR_BINARY));
  options.directory = drive;
  const support::RunResult run = support::Run(options);

  EXPECT_EQ(run.exitCode, c.exitCode);
  EXPECT_EQ(run.err, "") << "nothing is ever written to standard error";
  if (c.reportNumber < 0) {
    EXPECT_EQ(run.out, "");
  } else {
    const support::Report report = support::ParseReport(run.out);
    EXPECT_TRUE(report.wellFormed) << run.out;
    EXPECT_EQ(report.number, c.reportNumber);
    EXPECT_EQ(report.backTrace.size(), 1u) << "four lines: the body's frame is the last";
  }
  const bool exists = fs::exists(outputPath);
  switch (c.output) {
    case OutputKind::bytes:
    case OutputKind::counted:
      ASSERT_TRUE(exists);
      EXPECT_EQ(support::ReadFile(outputPath), expected);
      break;
    case OutputKind::unchanged:
      ASSERT_EQ(exists, c.hasBefore);
      if (exists) {
        EXPECT_EQ(support::ReadFile(outputPath), c.before);
      }
      break;
    case OutputKind::absent:
      EXPECT_FALSE(exists);
      break;
  }
  if (fixedDrive.empty()) {
    support::RemoveTree(drive);
  } else {
    support::RemoveTree(drive + "/work");
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ConformanceTest, ::testing::ValuesIn(LoadCases()),
                         [](const auto& info) { return support::TestName(info.param.name); });

}  // namespace
