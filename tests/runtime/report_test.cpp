// The run-time error report and the exit code, seen from outside: the fault program runs as a
// child process with standard output as a pipe, a file, a terminal, closed or /dev/full.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <regex>

#include "tests/support/process.h"
#include "tests/support/report.h"
#include "tests/support/test_name.h"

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
// The Windows program, started under the emulator.
const bool windowsProgram = !Setting("DUNMAR_UNDER_WINE", "").empty();
// DUNMAR_WINDOWS_PROCESSOR names the processor of a Windows build: on x86-64 its frames are
// found by the system's unwinder, and the 32-bit program follows the saved links as Linux does.
const bool windowsX86_64 = Setting("DUNMAR_WINDOWS_PROCESSOR", "") == "x86_64";

// Under an emulator of another processor (DUNMAR_EMULATOR; qemu-aarch64 for the 64-bit ARM
// build).
const bool emulated = !Setting("DUNMAR_EMULATOR", "").empty();

// 64-bit ARM gives 0 for an integer division by zero, without a fault: there the fault
// programs take a bad address where a fault is only the means to an end.
#if defined(__aarch64__)
constexpr int incidentalNumber = 216;
constexpr int incidentalSignal = SIGSEGV;
#else
constexpr int incidentalNumber = 200;
constexpr int incidentalSignal = SIGFPE;
#endif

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
  options.timeoutSeconds = 120;  // fault handling that loops for ever fails the case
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

// Standard output closed, full, or a pipe whose reader has gone: the report is lost, and the
// process still ends with the number, not by a signal.
TEST(ReportTest, LostReportStillGivesTheExitCode) {
  for (const Output output : {Output::closed, Output::devFull, Output::brokenPipe}) {
    const RunResult run = RunFault({"pending", "106"}, output);
    EXPECT_EQ(run.signal, 0) << "ended by a signal";
    EXPECT_EQ(run.exitCode, 106);
    EXPECT_EQ(run.err, "") << "nothing is ever written to standard error";
  }
}

struct FaultCase {
  const char* body;
  int number;
  int numberOnWindows = -1;          // when it differs; 0: a fault the Windows program cannot meet
  const char* notOnArm64 = nullptr;  // why 64-bit ARM cannot meet the fault, when it cannot
};

class FaultTest : public ::testing::TestWithParam<FaultCase> {};

// Lines 1 and 2 name the faulting instruction; the back-trace starts with the return address
// of the function that faulted, here the body, which returns into the process entry just as
// the body of a failing check does.
TEST_P(FaultTest, FaultInTheBodyBecomesItsRunTimeError) {
  int number = GetParam().number;
  if (windowsProgram && GetParam().numberOnWindows >= 0) {
    number = GetParam().numberOnWindows;
    if (number == 0) {
      GTEST_SKIP() << "no such fault on Windows";
    }
  }
#if defined(__aarch64__)
  if (GetParam().notOnArm64 != nullptr) {
    GTEST_SKIP() << GetParam().notOnArm64;
  }
#endif
  const RunResult run = RunFault({GetParam().body});
  EXPECT_EQ(run.exitCode, number);
  EXPECT_EQ(run.err, "");
  const support::Report report = ParseReport(run.out);
  ASSERT_TRUE(report.wellFormed) << run.out;
  EXPECT_EQ(report.number, number);
  const support::Report pending = ParseReport(RunFault({"pending", "2"}).out);
  ASSERT_EQ(report.backTrace.size(), 1u);
  EXPECT_EQ(report.backTrace[0], pending.backTrace[0]);
  EXPECT_NE(report.address, pending.address);
}

// The processor's own faults. An instruction only the kernel may run is a privileged
// instruction on Windows; Linux reports it as an access violation. The x87 faults are the
// floating-point rows, each with its one exception unmasked; the stack check is a ninth value
// pushed on the eight registers. A mapped page past the end of its file is a bus error, which
// the Windows program has no counterpart of. 64-bit ARM has no fault for an integer division by
// zero, and no x87 unit.
constexpr const char* noDivideFault =
    "64-bit ARM gives 0 for an integer division by zero: no fault, so no error 200";
constexpr const char* noX87 =
    "the x87 unit of x86 processors: 64-bit ARM has none, and its own floating-point traps are "
    "optional (qemu has none)";
INSTANTIATE_TEST_SUITE_P(Faults, FaultTest,
                         ::testing::Values(FaultCase{"divide", 200, -1, noDivideFault},
                                           FaultCase{"pointer", 216}, FaultCase{"illegal", 216},
                                           FaultCase{"privileged", 216, 218},
                                           FaultCase{"float-divide", 200, -1, noX87},
                                           FaultCase{"float-invalid", 207, -1, noX87},
                                           FaultCase{"float-inexact", 207, -1, noX87},
                                           FaultCase{"float-overflow", 205, -1, noX87},
                                           FaultCase{"float-underflow", 206, -1, noX87},
                                           FaultCase{"float-denormal", 206, -1, noX87},
                                           FaultCase{"float-stack", 207, -1, noX87},
                                           FaultCase{"bus", 216, 0}),
                         [](const auto& info) { return support::TestName(info.param.body); });

// Every row of the fault table and the two rules for codes it does not hold: a code of error
// severity (its two highest bits set) gives 217, any other 255. The filter is handed each code
// as the platform hands it a fault; the Windows program also raises each as an exception of
// the system's own, which reaches the filter the way a processor fault does.
struct FaultCodeCase {
  const char* code;  // hexadecimal
  int number;
};

class FaultCodeTest : public ::testing::TestWithParam<FaultCodeCase> {
 protected:
  void ExpectReport(const char* body) {
    const RunResult run = RunFault({body, GetParam().code});
    EXPECT_EQ(run.exitCode, GetParam().number) << body;
    EXPECT_EQ(run.err, "") << body;
    const support::Report report = ParseReport(run.out);
    ASSERT_TRUE(report.wellFormed) << body << ": " << run.out;
    EXPECT_EQ(report.number, GetParam().number) << body;
  }
};

TEST_P(FaultCodeTest, FaultGivesTheNumber) {
  ExpectReport("code");
  if (windowsProgram) {
    ExpectReport("raise");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Codes, FaultCodeTest,
    ::testing::Values(FaultCodeCase{"C0000005", 216}, FaultCodeCase{"C000001D", 216},
                      FaultCodeCase{"C000008C", 201}, FaultCodeCase{"C000008D", 206},
                      FaultCodeCase{"C000008E", 200}, FaultCodeCase{"C000008F", 207},
                      FaultCodeCase{"C0000090", 207}, FaultCodeCase{"C0000091", 205},
                      FaultCodeCase{"C0000092", 207}, FaultCodeCase{"C0000093", 206},
                      FaultCodeCase{"C0000094", 200}, FaultCodeCase{"C0000095", 215},
                      FaultCodeCase{"C0000096", 218}, FaultCodeCase{"C00000FD", 202},
                      FaultCodeCase{"C000013A", 217}, FaultCodeCase{"C0000097", 217},
                      FaultCodeCase{"C0000001", 217}, FaultCodeCase{"E0000001", 217},
                      FaultCodeCase{"A0000001", 255}, FaultCodeCase{"60000001", 255},
                      FaultCodeCase{"20000001", 255}),
    [](const auto& info) { return std::string("Code") + info.param.code; });

// The signals the Linux layer takes, each with the codes the kernel gives them: what processor
// fault each stands for. Sent by the program to itself, so that codes this processor never
// raises are reached too. A segment fault just below the stack pointer is the stack running
// out, whether its page is unmapped (the kernel's gap below the main stack) or a guard page
// without access (a thread's stack, or the main stack under qemu-user).
struct SignalCase {
  const char* name;
  int signal;
  int code;
  int number;
  bool atStack = false;  // the fault's address just below the stack pointer
};

class SignalTest : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalTest, SignalGivesTheNumber) {
  SKIP_UNLESS_NATIVE();
  if (GetParam().atStack && DUNMAR_SANITIZED) {
    GTEST_SKIP() << "a stack overflow, under AddressSanitizer (see tests/CMakeLists.txt)";
  }
  if (emulated && (GetParam().signal == SIGBUS || GetParam().signal == SIGSEGV)) {
    GTEST_SKIP() << "qemu-user stops on an assertion of its own when a program queues SIGBUS or "
                    "SIGSEGV to itself (the real faults, \"bus\" and \"pointer\", run)";
  }
  const RunResult run =
      RunFault({"signal", std::to_string(GetParam().signal), std::to_string(GetParam().code),
                GetParam().atStack ? "at-stack" : "anywhere"});
  EXPECT_EQ(run.exitCode, GetParam().number);
  EXPECT_EQ(run.err, "");
  const support::Report report = ParseReport(run.out);
  ASSERT_TRUE(report.wellFormed) << run.out;
  EXPECT_EQ(report.number, GetParam().number);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, SignalTest,
    ::testing::Values(SignalCase{"IllegalOpcode", SIGILL, ILL_ILLOPC, 216},
                      SignalCase{"IllegalOperand", SIGILL, ILL_ILLOPN, 216},
                      SignalCase{"PrivilegedOpcode", SIGILL, ILL_PRVOPC, 218},
                      SignalCase{"PrivilegedRegister", SIGILL, ILL_PRVREG, 218},
                      SignalCase{"IntegerDivide", SIGFPE, FPE_INTDIV, 200},
                      SignalCase{"IntegerOverflow", SIGFPE, FPE_INTOVF, 215},
                      SignalCase{"FloatDivide", SIGFPE, FPE_FLTDIV, 200},
                      SignalCase{"FloatOverflow", SIGFPE, FPE_FLTOVF, 205},
                      SignalCase{"FloatUnderflow", SIGFPE, FPE_FLTUND, 206},
                      SignalCase{"FloatInexact", SIGFPE, FPE_FLTRES, 207},
                      SignalCase{"FloatInvalid", SIGFPE, FPE_FLTINV, 207},
                      SignalCase{"Subscript", SIGFPE, FPE_FLTSUB, 201},
                      SignalCase{"OtherFloat", SIGFPE, FPE_FLTUNK, 207},
                      SignalCase{"Bus", SIGBUS, BUS_ADRALN, 216},
                      SignalCase{"Segment", SIGSEGV, SEGV_ACCERR, 216},
                      SignalCase{"UnmappedAtStack", SIGSEGV, SEGV_MAPERR, 202, true},
                      SignalCase{"GuardPageAtStack", SIGSEGV, SEGV_ACCERR, 202, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Faults still waiting to be redirected fill the 16 slots. With 15 waiting, a fault takes the
// last slot and is reported; with all 16 in use it is declined, and the system's own handling
// ends the process, without a report: on Linux the fault's signal with its default action, on
// Windows an end with the exception code (that of an integer division by zero, low byte 0x94).
struct WaitingCase {
  int waiting;
  bool reported;
};

class WaitingFaultsTest : public ::testing::TestWithParam<WaitingCase> {};

TEST_P(WaitingFaultsTest, SixteenSlotsThenTheDefaultHandling) {
  const RunResult run = RunFault({"waiting-faults", std::to_string(GetParam().waiting)});
  EXPECT_EQ(run.err, "");
  if (GetParam().reported) {
    EXPECT_EQ(run.exitCode, incidentalNumber);
    const support::Report report = ParseReport(run.out);
    ASSERT_TRUE(report.wellFormed) << run.out;
    EXPECT_EQ(report.number, incidentalNumber);
    return;
  }
  EXPECT_EQ(run.out, "");
  if (windowsProgram) {
    EXPECT_EQ(run.exitCode, 0x94);
  } else {
    EXPECT_EQ(run.signal, incidentalSignal) << "exit code " << run.exitCode;
  }
}

INSTANTIATE_TEST_SUITE_P(Slots, WaitingFaultsTest,
                         ::testing::Values(WaitingCase{15, true}, WaitingCase{16, false}),
                         [](const auto& info) {
                           return "Waiting" + std::to_string(info.param.waiting);
                         });

TEST(FaultReportTest, EndlessRecursionIsStackOverflow202) {
  if (windowsX86_64) {
    GTEST_SKIP() << "known difference of Wine's x86-64 loader: it ends the process when the "
                    "stack overflow leaves too little stack for the exception "
                    "(\"virtual_setup_exception stack overflow\"), where Windows keeps the "
                    "stack guaranteed at start for the filter";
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
                                           SilentCase{"fault-while-pending", incidentalNumber},
                                           SilentCase{"null-call", 216},
                                           SilentCase{"fault-before-start", incidentalNumber},
                                           SilentCase{"fault-in-report", 2}),
                         [](const auto& info) { return support::TestName(info.param.body); });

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
  if (*GetParam().damage != '\0' && windowsX86_64) {
    GTEST_SKIP() << "damages the chain of saved frame pointers, which the x86-64 Windows "
                    "program does not follow: its frames are found by the system's unwinder";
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
