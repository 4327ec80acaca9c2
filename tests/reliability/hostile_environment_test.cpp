// The built program in environments that work against it: an input that is a folder or a FIFO
// whose writer goes away early, an output held by another run, sent to a full device or
// read-only, standard output closed or full while the report is written, and two runs at once
// in the same folder. Every case checks the exit code, the empty standard error, and that the
// output file holds either the right result or exactly what it held before.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/reliability/inputs.h"
#include "tests/support/process.h"
#include "tests/support/report.h"

namespace {

namespace fs = std::filesystem;
using support::Output;
using support::RunResult;

constexpr const char* earlierOutput = "earlier result\r\n";

class HostileEnvironmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drive_ = support::MakeScratchDirectory();
    fs::create_directories(folder());
  }
  void TearDown() override { support::RemoveTree(drive_); }

  std::string folder() const { return drive_ + "/work/E"; }
  std::string inputPath() const { return folder() + "/dunmar.in"; }
  std::string outputPath() const { return folder() + "/dunmar.out"; }

  RunResult RunProgram(Output output = Output::pipe, bool asOtherUser = false) const {
    support::RunOptions options;
    options.argv = {asOtherUser ? ProgramForOtherUser() : DUNMAR_BINARY};
    options.directory = drive_;
    options.output = output;
    options.asOtherUser = asOtherUser;
    return support::Run(options);
  }

  // The user "nobody" may be unable to reach the build folder (a checkout under /root, or in a
  // folder made by mktemp -d), so that user's runs start a copy of the program kept in the
  // scratch drive, which is open to all; its folders and input are made readable to all too.
  std::string ProgramForOtherUser() const {
    const std::string copy = drive_ + "/dunmar";
    fs::copy_file(DUNMAR_BINARY, copy, fs::copy_options::overwrite_existing);
    fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    for (const std::string& path : {drive_ + "/work", folder()}) {
      chmod(path.c_str(), 0755);
    }
    chmod(inputPath().c_str(), 0644);
    return copy;
  }

  // A run that ended in run-time error `number` with its report, and left the output alone.
  void ExpectFailedRun(const RunResult& run, int number) const {
    EXPECT_EQ(run.exitCode, number);
    EXPECT_EQ(run.err, "") << "nothing is ever written to standard error";
    const support::Report report = support::ParseReport(run.out);
    EXPECT_TRUE(report.wellFormed) << run.out;
    EXPECT_EQ(report.number, number);
    EXPECT_EQ(support::ReadFile(outputPath()), earlierOutput);
  }

  std::string drive_;
};

TEST_F(HostileEnvironmentTest, InputThatIsAFolderFailsWithAccessDenied) {
  fs::create_directory(inputPath());
  support::WriteFile(outputPath(), earlierOutput);
  ExpectFailedRun(RunProgram(), 5);
}

// The input is a FIFO; its writer puts a few bytes in and closes it before the program has
// read what it needs. The program reads to the end of the file as from a regular file whose
// bytes stop there. Each pass opens the input again, and every open of a FIFO is a new stream,
// so the cases have a single pass: a count of at most 1.
struct FifoCase {
  const char* name;
  const char* bytes;
};

class FifoInputTest : public HostileEnvironmentTest,
                      public ::testing::WithParamInterface<FifoCase> {};

TEST_P(FifoInputTest, WriterClosingEarlyIsTheEndOfTheFile) {
  ASSERT_EQ(mkfifo(inputPath().c_str(), 0644), 0);
  const std::string bytes = GetParam().bytes;
  std::atomic<bool> finished = false;
  std::atomic<bool> served = false;
  std::thread writer([&] {
    // Opening for writing succeeds once the program has the FIFO open for reading.
    while (!finished) {
      const int fd = open(inputPath().c_str(), O_WRONLY | O_NONBLOCK);
      if (fd < 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      served = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
      close(fd);
      return;
    }
  });
  const RunResult run = RunProgram();
  finished = true;
  writer.join();
  EXPECT_TRUE(served);
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(support::ReadFile(outputPath()), "0");
}

INSTANTIATE_TEST_SUITE_P(Fifo, FifoInputTest,
                         ::testing::Values(FifoCase{"NothingWritten", ""},
                                           FifoCase{"CountWithoutLineEnd", "1"},
                                           FifoCase{"PartOfASegment", "1\r\n7 "},
                                           FifoCase{"CountZero", "0\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A run that holds the output file (here the test itself, with the same lock a run takes)
// keeps the next run from writing it.
TEST_F(HostileEnvironmentTest, OutputHeldByAnotherRunFailsWithAccessDenied) {
  support::WriteFile(inputPath(), inputs::RisingSegments(3));
  support::WriteFile(outputPath(), earlierOutput);
  const int holder = open(outputPath().c_str(), O_RDWR);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
  ExpectFailedRun(RunProgram(), 5);
  close(holder);
}

TEST_F(HostileEnvironmentTest, OutputOnAFullDeviceFailsWithWriteFailed) {
  support::WriteFile(inputPath(), inputs::RisingSegments(3));
  fs::create_symlink("/dev/full", outputPath());
  const RunResult run = RunProgram();
  EXPECT_EQ(run.exitCode, 101);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(support::ParseReport(run.out).number, 101) << run.out;
  EXPECT_TRUE(fs::is_symlink(outputPath()));
}

// Root may write any file, so as root the program runs as the user "nobody".
TEST_F(HostileEnvironmentTest, ReadOnlyOutputFailsWithAccessDenied) {
  const bool asOtherUser = geteuid() == 0;
  support::WriteFile(inputPath(), inputs::RisingSegments(3));
  support::WriteFile(outputPath(), earlierOutput);
  ASSERT_EQ(chmod(outputPath().c_str(), 0444), 0);
  ExpectFailedRun(RunProgram(Output::pipe, asOtherUser), 5);
}

// The report cannot be written at all: the exit code still carries the number, and the output
// file is left as it was. A pipe whose reader has gone fails the write like a full device; it
// never ends the program by a signal.
TEST_F(HostileEnvironmentTest, LostReportStillEndsWithTheNumber) {
  support::WriteFile(outputPath(), earlierOutput);
  for (const Output output : {Output::closed, Output::devFull, Output::brokenPipe}) {
    const RunResult run = RunProgram(output);
    EXPECT_EQ(run.signal, 0) << "ended by a signal";
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(support::ReadFile(outputPath()), earlierOutput);
  }
}

// An input whose every read fails (here with EIO): the failure is the run-time error of the
// read fault, neither the end of the file nor a read retried for ever.
TEST_F(HostileEnvironmentTest, InputWhoseReadFailsEndsWithTheReadFault) {
  fs::create_symlink("/proc/self/mem", inputPath());
  support::WriteFile(outputPath(), earlierOutput);
  support::RunOptions options;
  options.argv = {DUNMAR_BINARY};
  options.directory = drive_;
  options.timeoutSeconds = 60;
  ExpectFailedRun(support::Run(options), 161);
}

// A standard descriptor closed at start is held by /dev/null, so the input file cannot take its
// number: were it to, the re-open after the first pass would leave that descriptor open and
// locked, since a standard handle is never closed, and the next open would fail with 5.
struct ClosedStartCase {
  const char* name;
  std::vector<int> closed;
};

class ClosedAtStartTest : public HostileEnvironmentTest,
                          public ::testing::WithParamInterface<ClosedStartCase> {};

TEST_P(ClosedAtStartTest, RunCompletesAsUsual) {
  support::WriteFile(inputPath(), inputs::RisingSegments(4));
  support::RunOptions options;
  options.argv = {DUNMAR_BINARY};
  options.directory = drive_;
  options.closedAtStart = GetParam().closed;
  const RunResult run = support::Run(options);
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(support::ReadFile(outputPath()), "6");
}

INSTANTIATE_TEST_SUITE_P(Descriptors, ClosedAtStartTest,
                         ::testing::Values(ClosedStartCase{"Input", {0}},
                                           ClosedStartCase{"Output", {1}},
                                           ClosedStartCase{"Error", {2}},
                                           ClosedStartCase{"InputAndError", {0, 2}},
                                           ClosedStartCase{"All", {0, 1, 2}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A failing run with one standard descriptor closed at start, each in turn. The report goes to
// standard output while that is open, whichever other one is closed; with standard output
// closed it is lost, and the run still ends with the number, not by a signal. The bad token is
// first met in the second pass, after the input was opened again, so an input that had taken a
// closed descriptor's number would end the run with 5 (see above) instead of 106.
struct ClosedAtFailureCase {
  const char* name;
  int closed;
  bool reportArrives;
};

class ClosedAtFailureTest : public HostileEnvironmentTest,
                            public ::testing::WithParamInterface<ClosedAtFailureCase> {};

TEST_P(ClosedAtFailureTest, ReportGoesToStandardOutputWhileItIsOpen) {
  const std::string input = "3\n1\n2 x\n4 5\n";
  support::WriteFile(inputPath(), input);
  support::WriteFile(outputPath(), earlierOutput);
  support::RunOptions options;
  options.argv = {DUNMAR_BINARY};
  options.directory = drive_;
  options.closedAtStart = {GetParam().closed};
  const RunResult run = support::Run(options);
  EXPECT_EQ(run.signal, 0) << "ended by a signal";
  if (GetParam().reportArrives) {
    ExpectFailedRun(run, 106);
  } else {
    EXPECT_EQ(run.exitCode, 106);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(support::ReadFile(outputPath()), earlierOutput);
  }
  EXPECT_EQ(support::ReadFile(inputPath()), input) << "the report went into the input";
}

INSTANTIATE_TEST_SUITE_P(Descriptors, ClosedAtFailureTest,
                         ::testing::Values(ClosedAtFailureCase{"Input", 0, true},
                                           ClosedAtFailureCase{"Output", 1, false},
                                           ClosedAtFailureCase{"Error", 2, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two runs in the same folder at once: each either completes or finds the output held by the
// other (5); the output file always holds the one right result, never a mix.
TEST_F(HostileEnvironmentTest, TwoRunsAtOnceNeverMixTheirOutput) {
  constexpr int count = 400;
  support::WriteFile(inputPath(), inputs::RisingSegments(count));
  const std::string expected = std::to_string((count - 1) * count / 2);
  for (int round = 0; round < 5; ++round) {
    fs::remove(outputPath());
    RunResult runs[2];
    std::thread first([&] { runs[0] = RunProgram(); });
    std::thread second([&] { runs[1] = RunProgram(); });
    first.join();
    second.join();
    int completed = 0;
    for (const RunResult& run : runs) {
      EXPECT_EQ(run.err, "");
      if (run.exitCode == 0) {
        ++completed;
        EXPECT_EQ(run.out, "");
      } else {
        EXPECT_EQ(run.exitCode, 5);
        EXPECT_EQ(support::ParseReport(run.out).number, 5) << run.out;
      }
    }
    EXPECT_GE(completed, 1);
    EXPECT_EQ(support::ReadFile(outputPath()), expected);
  }
}

}  // namespace
