// The anomaly loop over whole runs: for each scenario and each error an operating-system call
// can give, the n-th such call fails (once, or from then on) for n = 1, 2, ... until a run
// completes without meeting the fault. Each run is a child process over the scripted fake, and
// after each one the exit code, the report, the output file, standard error and the handles
// left open are checked.
#include <gtest/gtest.h>
#include <link.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "counting/body.h"
#include "runtime/runtime.h"
#include "tests/fake/fake_platform.h"
#include "tests/support/check_lines.h"
#include "tests/support/report.h"
#include "tests/support/test_name.h"

namespace {

const char* const inputName = "C:\\work\\E\\dunmar.in";
const char* const outputName = "C:\\work\\E\\dunmar.out";
const char* const oldOutput = "old output";

struct Outcome {
  int exitCode = -1;
  bool hit = false;
  bool outputReached = false;  // the output file was opened for writing
  std::string report;
  std::string errors;
  std::string output;
  bool outputExists = false;
  int openHandles = 0;
  std::uintptr_t errorAddress = 0;  // the address the run-time error names, as run
};

void Send(int fd, const std::string& bytes) {
  const std::size_t size = bytes.size();
  (void)!write(fd, &size, sizeof size);
  (void)!write(fd, bytes.data(), size);
}

std::string Receive(int fd) {
  std::size_t size = 0;
  if (read(fd, &size, sizeof size) != sizeof size)
    return {};
  std::string bytes(size, '\0');
  std::size_t got = 0;
  while (got < size) {
    const ssize_t part = read(fd, bytes.data() + got, size - got);
    if (part <= 0)
      break;
    got += static_cast<std::size_t>(part);
  }
  return bytes;
}

Outcome RunWithFault(const std::string& input, const fake::Fault& fault) {
  int channel[2];
  if (pipe(channel) != 0)
    std::abort();
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    fake::Reset();
    fake::PutFile(inputName, input);
    fake::PutFile(outputName, oldOutput);
    fake::Script(fault);
    fake::OnExit([&](std::uint32_t code) {
      bool reached = false;
      for (const fake::CallRecord& call : fake::CallsOf(fake::Call::createFile)) {
        reached = reached || (call.name == outputName && call.succeeded);
      }
      Send(channel[1], std::to_string(code));
      Send(channel[1], fake::FaultHit() ? "1" : "0");
      Send(channel[1], reached ? "1" : "0");
      Send(channel[1], fake::StdBytes(fake::stdOutput));
      Send(channel[1], fake::StdBytes(fake::stdError));
      Send(channel[1], fake::FileExists(outputName) ? "1" : "0");
      Send(channel[1], fake::FileBytes(outputName));
      Send(channel[1], std::to_string(fake::OpenHandles().size()));
      Send(channel[1], std::to_string(errorAddress));
      _exit(0);
    });
    RunProgram(ProgramBody);
  }
  close(channel[1]);
  Outcome outcome;
  const std::string code = Receive(channel[0]);
  if (!code.empty()) {
    outcome.exitCode = std::stoi(code);
    outcome.hit = Receive(channel[0]) == "1";
    outcome.outputReached = Receive(channel[0]) == "1";
    outcome.report = Receive(channel[0]);
    outcome.errors = Receive(channel[0]);
    outcome.outputExists = Receive(channel[0]) == "1";
    outcome.output = Receive(channel[0]);
    outcome.openHandles = std::stoi(Receive(channel[0]));
    outcome.errorAddress = std::stoull(Receive(channel[0]));
  }
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the run crashed";
  return outcome;
}

struct Scenario {
  const char* name;
  std::string input;
  const char* result;  // the output file after an undisturbed run; null: the run fails
  int exitCode;
};

std::string LongInput() {
  std::string bytes = "12\n";
  for (int i = 0; i < 12; ++i) {
    bytes += std::to_string(1000000000 + i * 37) + "   " + std::to_string(2000000000 + i * 91) +
             "        \r\n";
  }
  return bytes;  // more than 256 bytes a pass
}

const Scenario scenarios[] = {
    {"FiveSegments", "5\n1 4\n2 6\n-3 5\n4 9\n3 8\n", "9", 0},
    {"CountTwo", "2\n1 2\n3 4\n", "0", 0},
    {"CountZero", "0\n", "0", 0},
    {"BadToken", "3\n1 2\n3 x\n5 6\n", nullptr, 106},
    {"LongerThanABuffer", LongInput(), "66", 0},
};

struct ErrorKind {
  const char* name;
  fake::Target target;
  std::uint32_t error;
  std::int64_t acceptBytes;
  std::uint16_t number;  // the run-time error it must give; 0: none (end of file)
};

const ErrorKind errorKinds[] = {
    {"OpenNotFound", fake::Target::createFile, 2, -1, 2},
    {"OpenPathNotFound", fake::Target::createFile, 3, -1, 3},
    {"OpenAccessDenied", fake::Target::createFile, 5, -1, 5},
    {"OpenSharingViolation", fake::Target::createFile, 32, -1, 5},
    {"ReadFault", fake::Target::readFile, 30, -1, 161},
    {"ReadBrokenPipe", fake::Target::readFile, 109, -1, 0},
    {"WriteFails", fake::Target::writeFile, 112, -1, 101},
    {"WriteShort", fake::Target::writeFile, 0, 0, 101},
};

int runsMade = 0;

class AnomalyLoopTest : public ::testing::TestWithParam<std::tuple<Scenario, ErrorKind, bool>> {};

TEST_P(AnomalyLoopTest, EveryFailedCallEndsAsTheTablesSay) {
  const auto& [scenario, kind, fromThenOn] = GetParam();
  for (int n = 1;; ++n) {
    ASSERT_LT(n, 10000) << "the loop must end";
    const Outcome run = RunWithFault(
        scenario.input, fake::Fault{kind.target, n, fromThenOn, kind.error, kind.acceptBytes});
    ++runsMade;
    ASSERT_GE(run.exitCode, 0) << "n = " << n;
    EXPECT_EQ(run.errors, "") << "nothing on standard error, n = " << n;
    EXPECT_LE(run.openHandles, 1) << "at most the file in use when the error struck, n = " << n;
    if (!run.outputReached) {
      EXPECT_TRUE(run.outputExists && run.output == oldOutput)
          << "the output file is untouched until the run reaches it, n = " << n;
    }
    if (!run.hit) {
      // The fault was never met: the run is the undisturbed one, and the loop ends.
      EXPECT_EQ(run.exitCode, scenario.exitCode) << run.report;
      if (scenario.result != nullptr) {
        EXPECT_EQ(run.output, scenario.result);
        EXPECT_EQ(run.openHandles, 0);
        EXPECT_EQ(run.report, "");
      }
      return;
    }
    if (run.exitCode == 0) {
      // Only the end of a pipe may pass unnoticed: it is the end of the file.
      EXPECT_EQ(kind.number, 0) << "a failure reported as success, n = " << n;
      EXPECT_EQ(run.report, "");
      continue;
    }
    if (kind.target == fake::Target::writeFile) {
      // Either the output's write failed (101), or one of the report's own: then the report
      // is cut there, each line reaching the console whole or not at all, and the exit code
      // stays the first error's.
      EXPECT_TRUE(run.exitCode == kind.number || run.exitCode == scenario.exitCode)
          << "exit " << run.exitCode << ", n = " << n;
      EXPECT_TRUE(run.report.empty() || run.report.substr(run.report.size() - 2) == "\r\n");
      if (!fromThenOn && run.exitCode == kind.number) {
        EXPECT_TRUE(support::ParseReport(run.report).wellFormed) << run.report;
      }
      continue;
    }
    const support::Report report = support::ParseReport(run.report);
    ASSERT_TRUE(report.wellFormed) << run.report;
    EXPECT_EQ(report.number, run.exitCode);
    EXPECT_EQ(report.backTrace.size(), 1u);
    // A failed read can leave a partly read token, which is then not a number (106).
    const bool expected = run.exitCode == kind.number ||
                          (kind.target == fake::Target::readFile && run.exitCode == 106) ||
                          (scenario.result == nullptr && run.exitCode == scenario.exitCode);
    EXPECT_TRUE(expected) << "exit " << run.exitCode << " for " << kind.name << ", n = " << n;
  }
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<Scenario, ErrorKind, bool>>& info) {
  return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name +
         (std::get<2>(info.param) ? "_FromThenOn" : "_Once");
}

INSTANTIATE_TEST_SUITE_P(Runs, AnomalyLoopTest,
                         ::testing::Combine(::testing::ValuesIn(scenarios),
                                            ::testing::ValuesIn(errorKinds), ::testing::Bool()),
                         CaseName);

// A fault met at one check of the body: the address its run-time error names lies on that
// check's own line, read back with plain addr2line from this program's debug information.
struct CheckFault {
  const char* check;  // the name the body marks the check with
  std::string input;
  fake::Fault fault;
  int number;
};

std::string Blanks(int count) {
  return std::string(static_cast<std::size_t>(count), ' ');
}

// The distance between this program's addresses as linked and as run.
int TakeLoadBias(dl_phdr_info* info, std::size_t, void* bias) {
  *static_cast<std::uintptr_t*>(bias) = info->dlpi_addr;
  return 1;  // the first object is the program itself
}

class CheckFaultTest : public ::testing::TestWithParam<CheckFault> {};

TEST_P(CheckFaultTest, ErrorNamesTheLineOfThatCheck) {
  const CheckFault& check = GetParam();
  const Outcome run = RunWithFault(check.input, check.fault);
  ASSERT_TRUE(run.hit);
  ASSERT_EQ(run.exitCode, check.number) << run.report;
  const std::map<std::string, int> lines = support::CheckLines(BODY_SOURCE);
  ASSERT_EQ(lines.count(check.check), 1u) << "no check marked \"" << check.check << "\"";
  std::uintptr_t bias = 0;
  dl_iterate_phdr(TakeLoadBias, &bias);
  std::string said;
  const int named = support::NamedLine(ADDR2LINE, std::filesystem::read_symlink("/proc/self/exe"),
                                       run.errorAddress - bias, "counting/body.cpp", said);
  EXPECT_EQ(named, lines.at(check.check)) << said;
}

// Reads are 256 bytes at a time; the runs of blanks put the place that fails into the next
// buffer. Open n is the n-th file opened: the input, its re-openings, then the output.
const CheckFault checkFaults[] = {
    {"open", "2\n1 2\n3 4\n", {fake::Target::createFile, 1, false, 2}, 2},
    {"re-open", "2\n1 2\n3 4\n", {fake::Target::createFile, 2, false, 3}, 3},
    {"output creation", "2\n1 2\n3 4\n", {fake::Target::createFile, 3, false, 5}, 5},
    {"count", "2\n1 2\n3 4\n", {fake::Target::readFile, 1, false, 30}, 161},
    {"count line end", "1" + Blanks(300) + "\n1 2\n", {fake::Target::readFile, 2, false, 30}, 161},
    {"first number",
     "2\n" + Blanks(300) + "1 2\n3 4\n",
     {fake::Target::readFile, 2, false, 30},
     161},
    {"second number",
     "2\n1" + Blanks(300) + "2\n3 4\n",
     {fake::Target::readFile, 2, false, 30},
     161},
    {"segment line end",
     "2\n1 2" + Blanks(300) + "\n3 4\n",
     {fake::Target::readFile, 2, false, 30},
     161},
    {"skipped line end",
     "3\n1 2" + Blanks(300) + "\n3 4\n5 6\n",
     {fake::Target::readFile, 4, false, 30},
     161},
    {"output close", "2\n1 2\n3 4\n", {fake::Target::writeFile, 1, false, 112}, 101},
};

INSTANTIATE_TEST_SUITE_P(Checks, CheckFaultTest, ::testing::ValuesIn(checkFaults),
                         [](const auto& info) { return support::TestName(info.param.check); });

class RunCounter : public ::testing::Environment {
  void TearDown() override { std::printf("anomaly loop: %d runs made\n", runsMade); }
};
const auto* const counter = ::testing::AddGlobalTestEnvironment(new RunCounter);

}  // namespace
