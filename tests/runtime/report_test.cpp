// The run-time error report and the exit code, seen from outside: the fault program runs as a
// child process with standard output as a pipe, a file, a terminal, closed or /dev/full.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>

#include "tests/support/process.h"
#include "tests/support/report.h"

namespace {

using support::Output;
using support::ParseReport;

using support::RunResult;
using support::Setting;

// The environment can point these tests at another build of the fault program:
// DUNMAR_FAULT_PROGRAM names it and DUNMAR_LAUNCHER a program to start it with (such as wine).
// Cases that watch the system calls or a terminal need the Linux build and skip otherwise.
const std::string faultProgram = Setting("DUNMAR_FAULT_PROGRAM", FAULT_PROGRAM);
const std::string launcher = Setting("DUNMAR_LAUNCHER", "");

#define SKIP_UNLESS_NATIVE()                                          \
  if (!launcher.empty()) {                                            \
    GTEST_SKIP() << "watches Linux system calls or a Linux terminal"; \
  }

RunResult RunFault(std::vector<std::string> args, Output output = Output::pipe) {
  support::RunOptions options;
  if (!launcher.empty()) {
    options.argv.push_back(launcher);
  }
  options.argv.push_back(faultProgram);
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  options.output = output;
  return support::Run(options);
}

struct PendingCase {
  int number;
  int exitCode;
};

class PendingCheckTest : public ::testing::TestWithParam<PendingCase> {};

TEST_P(PendingCheckTest, ReportHasFourLinesAndTheExitCodeIsTheLowByte) {
  const RunResult run = RunFault({"pending", std::to_string(GetParam().number)});
  EXPECT_EQ(run.exitCode, GetParam().exitCode);
  EXPECT_EQ(run.err, "");
  const support::Report report = ParseReport(run.out);
  ASSERT_TRUE(report.wellFormed) << run.out;
  EXPECT_EQ(report.number, GetParam().number);
  EXPECT_EQ(report.backTrace.size(), 1u) << "the body's frame is the last";
  EXPECT_EQ(run.out.size(), 57u + std::to_string(GetParam().number).size());
}

INSTANTIATE_TEST_SUITE_P(Numbers, PendingCheckTest,
                         ::testing::Values(PendingCase{2, 2}, PendingCase{106, 106},
                                           PendingCase{267, 11}, PendingCase{256, 0},
                                           PendingCase{65535, 255}),
                         [](const auto& info) {
                           return "Number" + std::to_string(info.param.number);
                         });

TEST(ReportTest, Addr2lineNamesTheLineOfTheFailingCheck) {
  SKIP_UNLESS_NATIVE();
  const RunResult run = RunFault({"pending", "2"});
  const support::Report report = ParseReport(run.out);
  ASSERT_TRUE(report.wellFormed);

  std::ifstream source(FAULT_PROGRAM_SOURCE);
  int checkLine = 0;
  int lineNumber = 0;
  for (std::string line; std::getline(source, line);) {
    ++lineNumber;
    if (line.find("// the failing check") != std::string::npos) {
      checkLine = lineNumber;
    }
  }
  ASSERT_NE(checkLine, 0);

  support::RunOptions options;
  options.argv = {"addr2line", "-e", FAULT_PROGRAM, "0x" + report.address};
  const RunResult lookup = support::Run(options);
  std::smatch match;
  ASSERT_TRUE(std::regex_search(lookup.out, match, std::regex("fault_program\\.cpp:([0-9]+)")))
      << lookup.out;
  EXPECT_EQ(std::stoi(match[1]), checkLine) << "the line of the failing check: " << lookup.out;
}

TEST(ReportTest, ReportToAFileArrivesInOneWrite) {
  SKIP_UNLESS_NATIVE();
  const std::string scratch = support::MakeScratchDirectory();
  support::RunOptions options;
  options.argv = {FAULT_PROGRAM, "pending", "106"};
  options.output = Output::file;
  options.outputFile = scratch + "/report.txt";
  options.traceCalls = "write";
  options.traceFile = scratch + "/trace";
  const RunResult run = support::Run(options);
  EXPECT_EQ(run.exitCode, 106);
  EXPECT_EQ(run.err, "");
  const support::Report report = ParseReport(support::ReadFile(options.outputFile));
  EXPECT_TRUE(report.wellFormed);
  EXPECT_EQ(report.number, 106);
  EXPECT_EQ(support::TracedCalls(options.traceFile, "write", 1).size(), 1u);
  EXPECT_TRUE(support::TracedCalls(options.traceFile, "write", 2).empty());
  support::RemoveTree(scratch);
}

TEST(ReportTest, ReportToATerminalArrivesLineByLine) {
  SKIP_UNLESS_NATIVE();
  const std::string scratch = support::MakeScratchDirectory();
  support::RunOptions options;
  options.argv = {FAULT_PROGRAM, "pending", "2"};
  options.output = Output::terminal;
  options.traceCalls = "write";
  options.traceFile = scratch + "/trace";
  const RunResult run = support::Run(options);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_TRUE(ParseReport(run.out).wellFormed) << run.out;
  EXPECT_EQ(support::TracedCalls(options.traceFile, "write", 1).size(), 4u);
  support::RemoveTree(scratch);
}

TEST(ReportTest, LostReportStillGivesTheExitCode) {
  for (const Output output : {Output::closed, Output::devFull}) {
    const RunResult run = RunFault({"pending", "106"}, output);
    EXPECT_EQ(run.exitCode, 106);
    EXPECT_EQ(run.err, "") << "nothing is ever written to standard error";
  }
}

struct FaultCase {
  const char* body;
  int number;
};

class FaultTest : public ::testing::TestWithParam<FaultCase> {};

// Lines 1 and 2 name the faulting instruction; the back-trace starts with the return address
// of the function that faulted, here the body, which returns into the process entry just as
// the body of a failing check does.
TEST_P(FaultTest, FaultInTheBodyBecomesItsRunTimeError) {
  const RunResult run = RunFault({GetParam().body});
  EXPECT_EQ(run.exitCode, GetParam().number);
  EXPECT_EQ(run.err, "");
  const support::Report report = ParseReport(run.out);
  ASSERT_TRUE(report.wellFormed) << run.out;
  EXPECT_EQ(report.number, GetParam().number);
  const support::Report pending = ParseReport(RunFault({"pending", "2"}).out);
  ASSERT_EQ(report.backTrace.size(), 1u);
  EXPECT_EQ(report.backTrace[0], pending.backTrace[0]);
  EXPECT_NE(report.address, pending.address);
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultTest,
                         ::testing::Values(FaultCase{"divide", 200}, FaultCase{"pointer", 216}),
                         [](const auto& info) { return std::string(info.param.body); });

TEST(FaultReportTest, EndlessRecursionIsStackOverflow202) {
  if (!Setting("DUNMAR_UNDER_WINE", "").empty()) {
    GTEST_SKIP() << "known Wine difference: Wine ends the process when the stack overflow "
                    "leaves too little stack for the exception (\"virtual_setup_exception stack "
                    "overflow\"), where Windows keeps the stack guaranteed at start for the filter";
  }
  if (DUNMAR_SANITIZED) {
    GTEST_SKIP() << "under AddressSanitizer (see tests/CMakeLists.txt)";
  }
  const RunResult run = RunFault({"recurse"});
  EXPECT_EQ(run.exitCode, 202);
  EXPECT_EQ(run.err, "");
  const support::Report report = ParseReport(run.out);
  ASSERT_TRUE(report.wellFormed) << run.out.substr(0, 200);
  EXPECT_EQ(report.number, 202);
  ASSERT_EQ(report.backTrace.size(), 257u);
  // Every frame walked is one of the recursion's: all return to the same place.
  EXPECT_EQ(report.backTrace.front(), report.backTrace.back());
}

struct SilentCase {
  const char* body;
  int exitCode;
};

class SilentRunTest : public ::testing::TestWithParam<SilentCase> {};

// Runs that end without a report: a clean run; a fault while a number is pending, which
// blocks every write of the report; a fault at address 0, which names no place; a fault
// before the standard files are attached; and a fault while the report is handed over, which
// ends the exit sequence with the first error's code. The exit code still tells.
TEST_P(SilentRunTest, NothingIsWrittenAndTheExitCodeTells) {
  const RunResult run = RunFault({GetParam().body});
  EXPECT_EQ(run.exitCode, GetParam().exitCode);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
}

INSTANTIATE_TEST_SUITE_P(Bodies, SilentRunTest,
                         ::testing::Values(SilentCase{"clean", 0},
                                           SilentCase{"fault-while-pending", 200},
                                           SilentCase{"null-call", 216},
                                           SilentCase{"fault-before-start", 200},
                                           SilentCase{"fault-in-report", 2}),
                         [](const auto& info) {
                           std::string name = info.param.body;
                           for (char& c : name) {
                             if (c == '-')
                               c = '_';
                           }
                           return name;
                         });

struct ChainCase {
  const char* name;
  const char* depth;
  const char* damage;
  Output output;
  std::size_t lines;
};

class ChainTest : public ::testing::TestWithParam<ChainCase> {};

TEST_P(ChainTest, WalkStopsWhereTheRulesSay) {
  if (GetParam().output == Output::terminal) {
    SKIP_UNLESS_NATIVE();
  }
  if (*GetParam().damage != '\0' && !launcher.empty()) {
    GTEST_SKIP() << "damages the chain of saved frame pointers, which only the Linux walk "
                    "follows; on Windows frames are found by the system's unwinder";
  }
  const RunResult run = RunFault({"chain", GetParam().depth, GetParam().damage}, GetParam().output);
  EXPECT_EQ(run.exitCode, 2) << "the exit code of the first error";
  EXPECT_EQ(run.err, "");
  const support::Report report = ParseReport(run.out);
  ASSERT_TRUE(report.wellFormed) << run.out;
  EXPECT_EQ(report.backTrace.size(), GetParam().lines);
}

// A chain of depth d has d + 1 frames of its own and the body's; the damage is at level 5,
// the sixth frame walked.
INSTANTIATE_TEST_SUITE_P(
    Chains, ChainTest,
    ::testing::Values(ChainCase{"Short", "3", "", Output::pipe, 5},
                      ChainCase{"DeepToAFile", "300", "", Output::pipe, 257},
                      ChainCase{"DeepToATerminal", "300", "", Output::terminal, 9},
                      ChainCase{"EmptyLink", "10", "empty-link", Output::pipe, 6},
                      ChainCase{"ZeroReturnAddress", "10", "zero-return", Output::pipe, 5},
                      ChainCase{"DownwardLink", "10", "downward", Output::pipe, 6},
                      ChainCase{"Loop", "10", "loop", Output::pipe, 6},
                      ChainCase{"UnreadableFrame", "10", "unreadable", Output::pipe, 6}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
