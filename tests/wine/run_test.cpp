// wine_run against a stand-in for Wine's loader (fake_wine), which fails or succeeds start by
// start as told: what is passed through, which failures start the program again, and which
// never do.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace {

using support::Output;
using support::RunResult;

const std::string report = "Runtime error 2 at $00001234\r\n\r\n";
// Has to match startFailure in run.cpp exactly apart from the newline: wine_run compares whole
// lines without it, while the tests compare the complete error text.
const std::string startFailure = "wine client error:0: recvmsg: Connection reset by peer\n";

class WineRunTest : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = support::MakeScratchDirectory(); }
  void TearDown() override { support::RemoveTree(folder_); }

  RunResult Run(const std::vector<std::string>& behaviours, Output output) {
    support::RunOptions options;
    // wine_run takes FAKE_WINE as the loader to execute and hands it the rest, so the folder
    // stands where a program's name would be.
    options.argv = {WINE_RUN, FAKE_WINE, folder_};
    options.argv.insert(options.argv.end(), behaviours.begin(), behaviours.end());
    options.output = output;
    options.outputFile = folder_ + "/stdout";
    RunResult run = support::Run(options);
    // Output sent to a file does not come back through a pipe, so it is read from the file once
    // the run is over.
    if (output == Output::file)
      run.out = support::ReadFile(options.outputFile);
    return run;
  }

  int Starts() const {
    std::istringstream lines(support::ReadFile(folder_ + "/starts"));
    int count = 0;
    for (std::string line; std::getline(lines, line);) ++count;
    return count;
  }

  std::string folder_;
};

// `starts` counts the first start too, and wine_run makes at most three. A row may list fewer
// behaviours than starts: "StartFailureEveryTime" names one and expects it three times, so the
// last one repeats.
struct RetryCase {
  const char* name;
  std::vector<std::string> behaviours;  // of the first, second, ... start
  Output output;
  int starts;
  int exitCode;
  std::string out;
  std::string err;
};

class RetryTest : public WineRunTest, public ::testing::WithParamInterface<RetryCase> {};

TEST_P(RetryTest, OnlyAFailureBeforeTheProgramStartsItAgain) {
  const RetryCase& c = GetParam();
  const RunResult run = Run(c.behaviours, c.output);
  EXPECT_EQ(Starts(), c.starts);
  EXPECT_EQ(run.exitCode, c.exitCode);
  EXPECT_EQ(run.out, c.out);
  // Holds only what the last start wrote: the messages of a failed earlier start are moved into
  // wine_run's notes, so "TwoStartFailures" ends with just the warning here.
  EXPECT_EQ(run.err, c.err);
  // One note for each start made again, naming Wine's message.
  std::istringstream notes(run.driverNotes);
  int retries = 0;
  for (std::string line; std::getline(notes, line);) {
    // Only the heading of a note has these words; the copied Wine messages that follow it do not,
    // and so are not counted.
    if (line.find("starting it again") != std::string::npos) {
      ++retries;
      EXPECT_NE(line.find("recvmsg: Connection reset by peer"), std::string::npos) << line;
    }
  }
  EXPECT_EQ(retries, c.starts - 1) << run.driverNotes;
}

// A new start needs exit code 1, no output seen and the exact failure line, all together. The rows
// that expect one start after a failure each break one condition: thread 2c instead of 0, exit
// code 2, "Runtime" already written, output that cannot be observed, or another message. A closed
// output and a pipe without a reader count as nothing written, so those are still started again.
INSTANTIATE_TEST_SUITE_P(
    Starts, RetryTest,
    ::testing::Values(
        RetryCase{"ProgramRanOnce", {"report"}, Output::pipe, 1, 2, report, "a warning\n"},
        RetryCase{
            "StartFailureToAPipe", {"reset", "report"}, Output::pipe, 2, 2, report, "a warning\n"},
        RetryCase{
            "StartFailureToAFile", {"reset", "report"}, Output::file, 2, 2, report, "a warning\n"},
        RetryCase{"StartFailureToAClosedOutput",
                  {"reset", "quiet"},
                  Output::closed,
                  2,
                  2,
                  "",
                  "a warning\n"},
        RetryCase{"StartFailureToAPipeWithoutReader",
                  {"reset", "quiet"},
                  Output::brokenPipe,
                  2,
                  2,
                  "",
                  "a warning\n"},
        RetryCase{"StartFailureAmongOtherMessages",
                  {"reset-among-others", "report"},
                  Output::pipe,
                  2,
                  2,
                  report,
                  "a warning\n"},
        RetryCase{"TwoStartFailures",
                  {"reset", "reset", "report"},
                  Output::pipe,
                  3,
                  2,
                  report,
                  "a warning\n"},
        // After three starts the last failure is passed on as it came.
        RetryCase{"StartFailureEveryTime", {"reset"}, Output::pipe, 3, 1, "", startFailure},
        // A thread with a number of its own had been set up: the program may have run.
        RetryCase{"ResetOfANumberedThread",
                  {"reset-numbered", "report"},
                  Output::pipe,
                  1,
                  1,
                  "",
                  "wine client error:2c: recvmsg: Connection reset by peer\n"},
        RetryCase{"ResetWithAnotherExitCode",
                  {"reset-exit-2", "report"},
                  Output::pipe,
                  1,
                  2,
                  "",
                  startFailure},
        RetryCase{"ResetAfterOutputToAPipe",
                  {"reset-after-output", "report"},
                  Output::pipe,
                  1,
                  1,
                  "Runtime",
                  startFailure},
        RetryCase{"ResetAfterOutputToAFile",
                  {"reset-after-output", "report"},
                  Output::file,
                  1,
                  1,
                  "Runtime",
                  startFailure},
        // What went to a terminal is not seen, so nothing is started again there.
        RetryCase{"StartFailureToATerminal",
                  {"reset", "report"},
                  Output::terminal,
                  1,
                  1,
                  "",
                  startFailure},
        RetryCase{"OtherWineFailure",
                  {"shared-data", "report"},
                  Output::pipe,
                  1,
                  1,
                  "",
                  "wine: failed to map the shared user data: c0000018\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WineRunTest, WineRunsWithoutAddressRandomisation) {
  const RunResult run = Run({"report"}, Output::pipe);
  EXPECT_EQ(run.exitCode, 2);
  const unsigned long persona =
      std::stoul(support::ReadFile(folder_ + "/personality"), nullptr, 16);
  EXPECT_NE(persona & 0x0040000, 0u) << "ADDR_NO_RANDOMIZE is not set: " << std::hex << persona;
}

// The run is over when the program has ended, not when every process that inherited its pipes
// has let them go.
TEST_F(WineRunTest, RunEndsWithTheProgramWhileABackgroundProgramHoldsItsPipes) {
  const RunResult run = Run({"leave-holder"}, Output::pipe);
  // Has to be looked at before "release" is written, since that file lets the background program
  // go. The check comes after the release, so a failure does not leave the holder waiting.
  const bool stillHeld = !std::filesystem::exists(folder_ + "/released");
  if (stillHeld)
    support::WriteFile(folder_ + "/release", "go\n");
  EXPECT_TRUE(stillHeld) << "wine_run waited for the background program";
  EXPECT_EQ(run.exitCode, 0);
}

TEST_F(WineRunTest, ProgramEndedByASignalEndsItBySignalToo) {
  const RunResult run = Run({"fault"}, Output::pipe);
  // This is the signal that ended wine_run, which restores the default action and raises the
  // program's signal on itself. A run ended by a signal has no exit code, so it is not started
  // again.
  EXPECT_EQ(run.signal, SIGSEGV);
  EXPECT_EQ(Starts(), 1);
}

}  // namespace
