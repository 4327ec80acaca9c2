// The operating-system calls of a whole run, seen with strace: the input is opened once and
// then once more after every pass, and every read asks for 256 bytes and is made only when the
// buffer is used up, so the sizes of the reads of a pass follow from the file alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <utility>
#include <vector>

#include "tests/support/process.h"

namespace {

struct Traced {
  int inputOpens = 0;
  int outputOpens = 0;
  std::vector<long> reads;  // the count returned by each read of the input
  int writes = 0;
  std::string output;  // the result file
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
  EXPECT_EQ(run.exitCode, 0) << run.out;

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
  traced.output = support::ReadFile(drive + "/work/E/dunmar.out");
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

// The layouts users' files have: signed values, values up to the limits of the range, short
// ones, CR LF line ends, tabs, and a mix of "+" signs, leading zeros, runs of blanks and tabs,
// text behind the second value and both line ends. Each makes the lines of `count` segments.
struct Layout {
  const char* name;
  const char* countLineEnd;
  std::string (*line)(int index, std::int64_t& first, std::int64_t& second);
};

std::int64_t Spread(int index, std::int64_t low, std::int64_t high) {
  return low + (static_cast<std::int64_t>(index) * 7919 * 7907) % (high - low + 1);
}

std::int64_t Signed(int index, std::int64_t magnitude) {
  return index % 3 == 1 ? -magnitude : magnitude;
}

const Layout layouts[] = {
    {"Unsigned10", "\n",
     [](int i, std::int64_t& a, std::int64_t& b) {
       a = Spread(i, 1000000000, 2147483647);
       b = Spread(i + 5, 1000000000, 2147483647);
       return std::to_string(a) + " " + std::to_string(b) + "\n";
     }},
    {"Signed9", "\n",
     [](int i, std::int64_t& a, std::int64_t& b) {
       a = Signed(i, Spread(i, 0, 999999999));
       b = Signed(i + 1, Spread(i + 3, 0, 999999999));
       return std::to_string(a) + " " + std::to_string(b) + "\n";
     }},
    {"Signed10", "\n",
     [](int i, std::int64_t& a, std::int64_t& b) {
       a = i % 7 == 0 ? -2147483648 : Signed(i, Spread(i, 1000000000, 2147483647));
       b = i % 5 == 0 ? 2147483647 : Signed(i + 2, Spread(i + 1, 1000000000, 2147483647));
       return std::to_string(a) + " " + std::to_string(b) + "\n";
     }},
    {"Unsigned5", "\n",
     [](int i, std::int64_t& a, std::int64_t& b) {
       a = Spread(i, 10000, 99999);
       b = Spread(i + 9, 10000, 99999);
       return std::to_string(a) + " " + std::to_string(b) + "\n";
     }},
    {"Signed9CarriageReturnLineFeed", "\r\n",
     [](int i, std::int64_t& a, std::int64_t& b) {
       a = Signed(i, Spread(i, 100000000, 999999999));
       b = Signed(i + 1, Spread(i + 4, 100000000, 999999999));
       return std::to_string(a) + " " + std::to_string(b) + "\r\n";
     }},
    {"Signed9Tab", "\n",
     [](int i, std::int64_t& a, std::int64_t& b) {
       a = Signed(i, Spread(i, 100000000, 999999999));
       b = Signed(i + 1, Spread(i + 4, 100000000, 999999999));
       return std::to_string(a) + "\t" + std::to_string(b) + "\n";
     }},
    {"Mixed", "\n",
     [](int i, std::int64_t& a, std::int64_t& b) {
       a = Signed(i, Spread(i, 0, 99999999));
       b = Signed(i + 1, Spread(i + 6, 0, 99999999));
       const std::string blanks[] = {" ", "\t", "  \t", " \t "};
       const std::string first = (a >= 0 && i % 2 == 0 ? "+" : "") + std::to_string(a);
       const std::string second = b < 0 ? "-00" + std::to_string(-b) : "000" + std::to_string(b);
       const std::string rest = i % 3 == 0 ? " note " + std::to_string(i) : i % 3 == 1 ? "\t " : "";
       return blanks[i % 4] + first + blanks[(i + 1) % 4] + second + rest +
              (i % 2 == 0 ? "\r\n" : "\n");
     }},
};

// A file of `count` segments in the layout, and the count of passing pairs it must give.
std::string SegmentsIn(const Layout& layout, int count, std::string& result) {
  std::string bytes = std::to_string(count) + layout.countLineEnd;
  std::vector<std::pair<std::int64_t, std::int64_t>> segments;
  for (int i = 0; i < count; ++i) {
    std::int64_t a;
    std::int64_t b;
    bytes += layout.line(i, a, b);
    segments.emplace_back(a, b);
  }
  std::uint32_t matches = 0;
  for (std::size_t p = 0; p < segments.size(); ++p) {
    for (std::size_t q = p + 1; q < segments.size(); ++q) {
      const auto [a, b] = segments[p];
      const auto [c, d] = segments[q];
      matches += ((a < c && b < d) || (a > c && b > d)) && a < d ? 1 : 0;
    }
  }
  result = std::to_string(count == 2 ? 0 : matches);
  return bytes;
}

class LayoutTest : public ::testing::TestWithParam<Layout> {};

TEST_P(LayoutTest, InputIsOpenedCountTimesAndReadInWholeBuffers) {
  for (const int count : {2, 5, 40}) {
    std::string result;
    const std::string input = SegmentsIn(GetParam(), count, result);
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
    EXPECT_EQ(traced.output, result) << count;
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, LayoutTest, ::testing::ValuesIn(layouts),
                         [](const auto& info) { return std::string(info.param.name); });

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
