// The operating-system calls of a whole run, seen with strace: the input is opened once and
// then once more after every pass, and every read asks for 256 bytes and is made only when the
// buffer is used up, so the sizes of the reads of a pass follow from the file alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "tests/support/process.h"

namespace {

struct Traced {
  int inputOpens = 0;
  int outputOpens = 0;
  std::vector<long> reads;  // the count returned by each read of the input
  int writes = 0;
};

Traced RunTraced(const std::string& input) {
  const std::string drive = support::MakeScratchDirectory();
  std::filesystem::create_directories(drive + "/work/E");
  support::WriteFile(drive + "/work/E/dunmar.in", input);
  support::RunOptions options;
  options.argv = {DUNMAR_BINARY};
  options.directory = drive;
  options.traceCalls = "openat,read,write";
  options.traceFile = drive + "/trace";
  const support::RunResult run = support::Run(options);
  EXPECT_EQ(run.exitCode, 0);

  Traced traced;
  const std::string log = support::ReadFile(options.traceFile);
  static const std::regex openCall("openat\\([^,]+, \"([^\"]+)\".*= ([0-9]+)");
  static const std::regex readCall("read\\(([0-9]+), .*, 256\\) += ([0-9]+)");
  int inputHandle = -1;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (std::regex_search(line, match, openCall)) {
      if (match[1] == "./work/E/dunmar.in") {
        ++traced.inputOpens;
        inputHandle = std::stoi(match[2]);
      } else if (match[1] == "./work/E/dunmar.out") {
        ++traced.outputOpens;
      }
    } else if (std::regex_search(line, match, readCall) && std::stoi(match[1]) == inputHandle) {
      traced.reads.push_back(std::stol(match[2]));
    } else if (line.rfind("write(", 0) == 0) {
      ++traced.writes;
    } else if (line.rfind("read(", 0) == 0 && line.find(", 256)") == std::string::npos &&
               std::stoi(line.substr(5)) == inputHandle) {
      ADD_FAILURE() << "a read that does not ask for 256 bytes: " << line;
    }
  }
  support::RemoveTree(drive);
  return traced;
}

std::string Segments(int count, int width) {
  std::string bytes = std::to_string(count) + "\n";
  for (int i = 0; i < count; ++i) {
    const std::string value = std::to_string(1000000000 + i * 7919).substr(0, width);
    bytes += value + " " + value + "\n";
  }
  return bytes;
}

// The reads of one pass over a file of `size` bytes that ends with the last segment's LF.
std::vector<long> PassReads(long size) {
  std::vector<long> reads;
  for (long at = 0; at < size; at += 256) {
    reads.push_back(std::min(256L, size - at));
  }
  return reads;
}

TEST(CallSequenceTest, InputIsOpenedCountTimesAndReadInWholeBuffers) {
  for (const int count : {2, 5, 40}) {
    const std::string input = Segments(count, 10);
    const Traced traced = RunTraced(input);
    EXPECT_EQ(traced.inputOpens, count) << count;
    EXPECT_EQ(traced.outputOpens, 1);
    std::vector<long> expected;
    for (int pass = 1; pass < count; ++pass) {
      const std::vector<long> reads = PassReads(static_cast<long>(input.size()));
      expected.insert(expected.end(), reads.begin(), reads.end());
    }
    EXPECT_EQ(traced.reads, expected) << count;
    EXPECT_EQ(traced.writes, 1) << "the result, in one write at the close";
  }
}

TEST(CallSequenceTest, CountBelowTwoOpensOnceAndReadsOnlyTheCountLine) {
  const Traced traced = RunTraced("1\n" + std::string(600, 'x') + "\n");
  EXPECT_EQ(traced.inputOpens, 1);
  EXPECT_EQ(traced.reads, (std::vector<long>{256}));
}

// Lines after the last segment are read only as far as the buffer-full that holds its LF.
TEST(CallSequenceTest, PassesStopReadingAtTheLastSegmentsLineEnd) {
  const std::string segments = Segments(20, 10);  // 22 bytes a line
  const Traced traced = RunTraced(segments + std::string(2000, '#') + "\n");
  const long lastLineEnd = static_cast<long>(segments.size());
  const long readsPerPass = (lastLineEnd + 255) / 256;
  EXPECT_EQ(traced.inputOpens, 20);
  EXPECT_EQ(traced.reads.size(), static_cast<std::size_t>(19 * readsPerPass));
  for (const long read : traced.reads) {
    EXPECT_EQ(read, 256);
  }
}

}  // namespace
