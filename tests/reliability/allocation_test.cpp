// The program's heap use, counted by a preloaded allocator from the start of main to the exit:
// none at all, whether the input has 10 segments or 6000, on the way to a result and on the
// way to a report.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/reliability/inputs.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;

// The allocations `argv` makes from the start of its main, run in a fresh folder that holds
// work/E/dunmar.in with `input`; `run` tells how the run ended and what it wrote.
std::string AllocationsOf(const std::vector<std::string>& argv, const std::string& input,
                          support::RunResult& run) {
  const std::string drive = support::MakeScratchDirectory();
  fs::create_directories(drive + "/work/E");
  support::WriteFile(drive + "/work/E/dunmar.in", input);
  const std::string log = drive + "/allocations";
  support::RunOptions options;
  options.argv = argv;
  options.directory = drive;
  options.environment = {"LD_PRELOAD=" ALLOCATION_COUNTER, "DUNMAR_ALLOCATION_LOG=" + log};
  run = support::Run(options);
  const std::string count = fs::exists(log) ? support::ReadFile(log) : "no count written";
  support::RemoveTree(drive);
  return count;
}

struct AllocationCase {
  const char* name;
  std::string input;
  int exitCode;
};

class AllocationTest : public ::testing::TestWithParam<AllocationCase> {};

TEST_P(AllocationTest, RunMakesNoHeapAllocation) {
  support::RunResult run;
  EXPECT_EQ(AllocationsOf({DUNMAR_BINARY}, GetParam().input, run), "0\n");
  EXPECT_EQ(run.exitCode, GetParam().exitCode) << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, AllocationTest,
    ::testing::Values(AllocationCase{"TenSegments", inputs::RisingSegments(10, 10000), 0},
                      AllocationCase{"SixThousandSegments", inputs::RisingSegments(6000, 10000), 0},
                      AllocationCase{"BadTokenEndsInAReport", "10\n1 x\n", 106}),
    [](const auto& info) { return std::string(info.param.name); });

// The counter itself: a program that does allocate, ending through exit.
TEST(AllocationCounterTest, CountsTheAllocationsOfAProgramThatMakesThem) {
  support::RunResult run;
  // This test program listing its tests, which allocates: a program built for the same
  // processor as the counter, also where that is another than the machine's (under an emulator).
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string count = AllocationsOf({self, "--gtest_list_tests"}, "", run);
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_GT(std::stoul(count), 0u) << count;
}

}  // namespace
