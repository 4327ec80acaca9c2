// The body's line steps against the full rules at the buffer's edge: a segment line that the
// refill splits at each of its bytes, with more bytes behind, with the end of the file right at
// the refill, or with that refill or the next failing (and a line of another shape, which the
// line step reads across the refill in one step wherever it falls); line skips that reach the edge
// or the end of the file; numbers with leading zeros at every length; and a short read in the
// middle of the input, with the line ends of the earlier buffer-full still behind its valid bytes.
// Each way must give the same targets, the same step failing, the same record and the same reads.
#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/segment_line.h"
#include "tests/textfile/fixture.h"

namespace {

struct Outcome {
  int failedStep;
  std::int32_t first;
  std::int32_t second;
  std::uint16_t pending;
  std::int32_t bufferPos;
  std::int32_t bufferEnd;
  segment::Lines lines;  // the lines a run of segment lines read
  bool operator==(const Outcome&) const = default;
};

struct Read {
  std::uint32_t result;
  bool succeeded;
  bool operator==(const Read&) const = default;
};

// How each run meets the reads: all deliver what there is, the second fails, or each read is
// limited as listed.
struct Reads {
  int failingRead = 0;
  std::vector<std::uint32_t> limits;
};

class LineStepsTest : public TextFileTest {
 protected:
  // Runs `steps` on a file of `bytes`: "L" a line end, "P" a segment line, "M" followed by a
  // count letter ("a" 1 to "z" 26) that many segment lines as the body reads the other segments
  // of a pass, "S" and a count letter a skip of that many lines. By the body's steps, or by the
  // rules alone. Stops at the first failure, as the program does.
  std::vector<Outcome> Run(const std::string& bytes, const std::string& steps, const Reads& reads,
                           bool byRules) {
    fake::Reset();
    pendingIoResult = 0;
    fake::LimitReads(reads.limits);
    OpenWith(file, bytes);
    if (reads.failingRead != 0) {
      fake::Script({fake::Target::readFile, reads.failingRead, false, 23});
    }
    std::vector<Outcome> outcomes;
    for (std::size_t i = 0; i < steps.size() && pendingIoResult == 0; ++i) {
      Outcome outcome{0, -1, -1, 0, 0, 0, {}};
      switch (steps[i]) {
        case 'L':
          byRules ? ReadLineEndByRules(file) : ReadLineEnd(file);
          break;
        case 'P':
          outcome.failedStep = byRules
                                   ? segment::ReadLineByRules(file, outcome.first, outcome.second)
                                   : segment::ReadLine(file, outcome.first, outcome.second);
          break;
        case 'M': {
          const std::int64_t lines = static_cast<unsigned char>(steps[++i]) - 'a' + 1;
          outcome.failedStep = byRules ? segment::ReadLinesByRules(file, lines, outcome.lines)
                                       : segment::ReadLines(file, lines, outcome.lines);
          break;
        }
        default: {
          const std::int64_t lines = static_cast<unsigned char>(steps[++i]) - 'a' + 1;
          if (byRules) {
            segment::SkipLinesByRules(file, lines);
          } else {
            segment::SkipLines(file, lines);
          }
        }
      }
      outcome.pending = pendingIoResult;
      outcome.bufferPos = file.bufferPos;
      outcome.bufferEnd = file.bufferEnd;
      outcomes.push_back(outcome);
    }
    return outcomes;
  }

  static std::vector<Read> ReadsMade() {
    std::vector<Read> reads;
    for (const fake::CallRecord& call : fake::CallsOf(fake::Call::readFile)) {
      reads.push_back({call.result, call.succeeded});
    }
    return reads;
  }

  // Both ways, compared.
  void ExpectSameAsRules(const std::string& bytes, const std::string& steps, const Reads& reads,
                         const std::string& where) {
    const std::vector<Outcome> fast = Run(bytes, steps, reads, false);
    const std::vector<Read> fastReads = ReadsMade();
    const std::vector<Outcome> rules = Run(bytes, steps, reads, true);
    ASSERT_EQ(fast.size(), rules.size()) << where;
    for (std::size_t i = 0; i < fast.size(); ++i) {
      ASSERT_EQ(fast[i], rules[i])
          << where << ", step " << i << ": failed step " << fast[i].failedStep << " for "
          << rules[i].failedStep << ", values " << fast[i].first << " " << fast[i].second << " for "
          << rules[i].first << " " << rules[i].second << ", position " << fast[i].bufferPos
          << " for " << rules[i].bufferPos;
    }
    ASSERT_EQ(fastReads, ReadsMade()) << where;
  }

  // The line split at each of its bytes by the refill (and with one byte of the next line in
  // front of it; a longer line in its first 240 bytes): behind a line passed by a line end,
  // behind skipped lines and behind lines of other shapes read in the same run of lines, read
  // alone and in a run of lines, with more lines behind it, with the end of the file right at the
  // refill, with that refill bringing only three bytes (so that the rest of the line, its line end
  // search among it, goes on into another refill), and with that refill or the next one failing.
  void ExpectSplitAtEachByteAsByTheRules(const std::string& line) {
    for (std::size_t offset = 0; offset <= std::min<std::size_t>(line.size() + 1, 240); ++offset) {
      const std::size_t before = 256 - offset;
      std::size_t lines = 0;
      const std::string shortLines = ShortLines(before, lines);
      const std::string skip = "S" + std::string(1, static_cast<char>('a' + lines - 1));
      std::size_t otherLines = 0;
      const std::string otherShapes = OtherShapeLines(before, before >= 40 ? 3 : 0, otherLines);
      std::size_t segmentLines = 0;
      const std::string shortSegments = ShortSegmentLines(before, segmentLines);
      // The run of the lines in front, the line under test and the two behind it.
      const auto runOf = [](std::size_t linesInFront) {
        return "M" + std::string(1, static_cast<char>('a' + linesInFront + 2));
      };
      struct Front {
        std::string name;
        std::string bytes;
        std::vector<std::string> steps;
      };
      std::vector<Front> fronts = {
          {"after a line end", LongLine(before), {"LPPP", "LMc"}},
          {"after a skip", shortLines, {skip + "PPP", skip + "Mc"}},
          {"after lines of other shapes", otherShapes, {runOf(otherLines)}},
          {"after short lines read in the same run", shortSegments, {runOf(segmentLines)}},
      };
      // Behind plain lines that the run reads four at a time, the line under test in each place
      // of a group of four, and the run one line longer, so that the group can hold it and the
      // three behind it (the last past the end of the file).
      static const char* const places[] = {"first", "second", "third", "fourth"};
      for (std::size_t place = 0; place < 4; ++place) {
        // Behind lines of other shapes, which the general step reads four at a time too: the
        // first is read on its own, the `place` short ones behind it start the group.
        if (before >= 16 + 7 * place) {
          std::size_t lines = 0;
          fronts.push_back({"after lines of other shapes, the line under test " +
                                std::string(places[place]) + " in a group of four",
                            OtherShapeLines(before, place, lines),
                            {"M" + std::string(1, static_cast<char>('a' + lines + 3))}});
        }
        std::size_t plainLines = 0;
        const std::string plainSegments = PlainSegmentLines(before, place, plainLines);
        if (!plainSegments.empty()) {
          fronts.push_back({"after plain lines, the line under test " + std::string(places[place]) +
                                " in a group of four",
                            plainSegments,
                            {"M" + std::string(1, static_cast<char>('a' + plainLines + 3))}});
        }
      }
      for (const Front& front : fronts) {
        ASSERT_EQ(front.bytes.size(), before);
        // The line read alone, as the first of a pass, and within a run of lines.
        for (const std::string& steps : front.steps) {
          const std::string where =
              front.name + ", split " + std::to_string(offset) + " bytes in, steps " + steps;
          const std::string& bytes = front.bytes;
          ExpectSameAsRules(bytes + line + "5 6\n-7 8\n", steps, {}, where);
          ExpectSameAsRules(bytes + line.substr(0, offset), steps, {}, where + ", end of the file");
          ExpectSameAsRules(bytes + line + "5 6\n-7 8\n", steps, {0, {256, 3}},
                            where + ", a refill of three bytes");
          ExpectSameAsRules(bytes + line + "5 6\n", steps, {2, {}}, where + ", the refill failing");
          ExpectSameAsRules(bytes + line + "5 6\n", steps, {3, {}},
                            where + ", the next refill failing");
        }
      }
    }
  }

  // Exactly `size` bytes of lines that come before the line under test: one line of "x" to be
  // passed by a line end, or segment lines of four bytes (the first one longer) to be skipped.
  static std::string LongLine(std::size_t size) { return std::string(size - 1, 'x') + "\n"; }

  // Exactly `size` (16 or more, and 7 more for each short line) bytes of lines of other shapes,
  // which the general step reads in one run: one with a text behind its numbers that takes what
  // the others leave, then `shortLines` short ones; `lines` of them in all.
  static std::string OtherShapeLines(std::size_t size, std::size_t shortLines, std::size_t& lines) {
    const std::string shortLine = "\t3  -4\n";
    lines = 1 + shortLines;
    std::string bytes =
        " +1  2 " + std::string(size - shortLines * shortLine.size() - 8, 'x') + "\n";
    for (std::size_t i = 0; i < shortLines; ++i) {
      bytes += shortLine;
    }
    return bytes;
  }

  // Exactly `size` (16 or more) bytes of short segment lines, which the line steps read in one
  // run: the first of 4 to 7 bytes, the others of four; `lines` of them in all.
  static std::string ShortSegmentLines(std::size_t size, std::size_t& lines) {
    const char* const firstLines[] = {"7 8\n", "17 8\n", "17 28\n", "177 28\n"};
    lines = 1 + (size - 4 - size % 4) / 4;
    std::string bytes = firstLines[size % 4];
    for (std::size_t i = 1; i < lines; ++i) {
      bytes += "7 8\n";
    }
    return bytes;
  }

  // Exactly `size` bytes of plain segment lines, each with a first number of nine digits or more
  // (20 to 35 bytes, no short line), which the run reads four at a time: as few of them as fill
  // the size and leave the line behind them in the given place (0 to 3) of a group of four,
  // `lines` of them in all, 22 at most. Empty when no such count fills the size.
  static std::string PlainSegmentLines(std::size_t size, std::size_t place, std::size_t& lines) {
    for (lines = place == 0 ? 4 : place; lines <= 22; lines += 4) {
      if (size < 20 * lines || size > 35 * lines) {
        continue;
      }
      // Leading zeros, up to 15 a line (7 in the first number, 8 in the second), make up the
      // bytes that lines of 20 leave.
      std::size_t zeros = size - 20 * lines;
      std::string bytes;
      for (std::size_t i = 0; i < lines; ++i) {
        const std::size_t first = std::min<std::size_t>(zeros, 7);
        const std::size_t second = std::min<std::size_t>(zeros - first, 8);
        zeros -= first + second;
        bytes += std::string(first, '0') + std::to_string(100000000 + i) + " -" +
                 std::string(second, '0') + std::to_string(87654321 - i) + "\n";
      }
      return bytes;
    }
    return "";
  }

  static std::string ShortLines(std::size_t size, std::size_t& lines) {
    const std::size_t first = 4 + size % 4;
    lines = 1 + (size - first) / 4;
    std::string bytes = "9" + std::string(first - 2, ' ') + "\n";
    for (std::size_t i = 1; i < lines; ++i) {
      bytes += "7 8\n";
    }
    return bytes;
  }
};

struct SplitCase {
  const char* name;
  std::string line;
};

const SplitCase splitCases[] = {
    {"NineDigitsBothSigns", "123456789 -987654321\n"},
    {"Short", "-5 7\r\n"},
    {"ShortEightDigitsBehindTheSign", "-12345678 -1234\n"},
    {"ShortLineEndAtByte16", "-12345678 -12345\n"},
    {"ShortSecondSignOnly", "1234567 -7654321\r\n"},
    {"ShortControlByteBetween", "-7\x0b-8\n"},
    {"Tab", "12345\t54321\n"},
    {"Limits", "2147483647 -2147483648\n"},
    {"SixteenDigits", "0000000000000012 -0000000000000034\n"},
    {"SixteenDigitsBehindTheFirstSign", "-0000000000000012 34\r\n"},
    {"SeventeenDigitsBehindTheFirstSign", "-00000000000000012 34\n"},
    {"SecondOutOfRange", "1 2147483648\n"},
    {"FirstOutOfRange", "2147483648 1\n"},
    {"FirstOutOfRangeBelow", "-2147483649 1\n"},
    {"SecondOutOfRangeCrLf", "1 2147483648\r\n"},
    {"FirstOutOfRangeCrLf", "-2147483649 1\r\n"},
    {"SeventeenDigitsCrLf", "5 10000000000000000\r\n"},
    {"BadFirst", "12a 5\n"},
    {"BadSecond", "5 12a\n"},
    {"BareSignFirst", "- 5\n"},
    {"BareSignSecond", "5 -\n"},
    {"PlusSign", "+5 6\n"},
    {"RunsOfBlanks", "  7   8  \n"},
    {"TextBehind", "7 8 and text\n"},
    {"LoneCarriageReturns", "7\r8\r"},
    {"CarriageReturnAtTheEnd", "7 8\r"},
    {"CtrlZBehindTheSecond", "7 8\x1a\n"},
    {"CtrlZBehindTheFirst", "7\x1a 8\n"},
    {"NumbersOnTwoLines", "7\n8\n"},
    {"Radix", "$1F 8\n"},
    {"MixedShape", "  +0012345678\t -87654321  note 708\r\n"},
    {"LineEndBehindThe32", "-1234567 +7654321 note 123456789\r\n"},
    {"LineEndBehindThe48", "1 2 a note of which byte 48 is the line end.....\n"},
    {"TextPastThe48", "\t+5 -6 a note that goes on beyond the bytes the general step sees\r\n"},
    {"SecondOnTheNextLine", "  +7 \r\n 8 note\n"},
    {"TextPastTheNextRefill", "+5 -6 a note" + std::string(400, '.') + "\n"},
    {"DigitsBehindTheSecond", "7 8 12 -34\n"},
    {"ControlBytesAsBlanks",
     "\x01\x1f"
     "7\x0b-8\x0c\n"},
    {"CtrlZAmongTheLeadingBlanks", " \x1a 7 8\n"},
    {"LeadingZerosPastTheLimit", "-00002147483649 00002147483647\n"},
};

class SplitLineTest : public LineStepsTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(SplitLineTest, ALineSplitAtEachOfItsBytesReadsAsByTheRules) {
  ExpectSplitAtEachByteAsByTheRules(GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(Lines, SplitLineTest, ::testing::ValuesIn(splitCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Lines of other shapes, each with its numbers: blanks and tabs in front and between, a "+",
// leading zeros, text behind the second number, CR LF, a lone CR behind the text. Both numbers
// end within the line's first 32 bytes, which the general step looks at.
struct OtherShapeCase {
  const char* name;
  const char* line;
  std::int32_t first;
  std::int32_t second;
};

const OtherShapeCase otherShapeCases[] = {
    {"BlanksAndTabsInFront", " \t \t-0007\t\t+42\n", -7, 42},
    {"PlusAndZerosCrLf", "+00012345678   -00087654321\r\n", 12345678, -87654321},
    {"TextBehindCrLf", "  12\t-0034 note 99\r\n", 12, -34},
    {"BlanksBehindCrLf", "+1 +2  \t \t\r\n", 1, 2},
    {"LimitsWithSignsAndZeros", "-00002147483648 +0002147483647 x\n", -2147483647 - 1, 2147483647},
    {"LoneCarriageReturnBehindTheText", " +3 4 x\r", 3, 4},
    {"BothMinusWithZerosCrLf", "\t-00099999999 -0001 z\r\n", -99999999, -1},
    {"NoSignsWithZerosAndText", "  00012345678\t87654321 note 5\n", 12345678, 87654321},
};

class OtherShapeSplitTest : public LineStepsTest,
                            public ::testing::WithParamInterface<OtherShapeCase> {};

TEST_P(OtherShapeSplitTest, ALineSplitAtEachOfItsBytesReadsAsByTheRules) {
  ExpectSplitAtEachByteAsByTheRules(GetParam().line);
}

// Wherever the refill splits the line, the line step reads it whole, across the refill, and the
// line behind it is read from its first byte.
TEST_P(OtherShapeSplitTest, ALineSplitAtEachOfItsBytesIsReadInOneStep) {
  const std::string line = GetParam().line;
  for (std::size_t offset = 0; offset <= line.size(); ++offset) {
    OpenWith(file, LongLine(256 - offset) + line + "5 -6\n");
    ReadLineEnd(file);
    std::int32_t first = -1;
    std::int32_t second = -1;
    PairLineStep taken;
    ASSERT_EQ(segment::ReadLine(file, first, second, &taken), 0) << "split " << offset;
    EXPECT_EQ(taken, PairLineStep::done) << "split " << offset;
    EXPECT_EQ(first, GetParam().first) << "split " << offset;
    EXPECT_EQ(second, GetParam().second) << "split " << offset;
    ASSERT_EQ(segment::ReadLine(file, first, second), 0) << "split " << offset;
    EXPECT_EQ(first, 5) << "split " << offset;
    EXPECT_EQ(second, -6) << "split " << offset;
    CloseText(file);
  }
}

INSTANTIATE_TEST_SUITE_P(Lines, OtherShapeSplitTest, ::testing::ValuesIn(otherShapeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Leading zeros at every length the line step takes: each number's digits are placed by their
// count, so a wrong weight for any one of the 16 positions gives a wrong value. The number stands
// first without a sign and with a "-", which the step counts among the first run's bytes (17 of
// them for 16 digits), and second behind a "-".
class LeadingZerosTest : public LineStepsTest, public ::testing::WithParamInterface<int> {};

TEST_P(LeadingZerosTest, NumbersOfEachLengthReadAsByTheRules) {
  const auto length = static_cast<std::size_t>(GetParam());
  const std::string digits = "123456789";
  const std::string value = digits.substr(digits.size() - std::min(length, digits.size()));
  const std::string number = std::string(length - value.size(), '0') + value;
  const std::string bytes =
      "1 1\n" + number + " -7\n" + "7 -" + number + "\r\n" + "-" + number + " 7\n" + "2 2\n";
  TextFile other;
  OpenWith(file, bytes, "C:\\a.txt");
  OpenWith(other, bytes, "C:\\b.txt");
  for (int line = 0; line < 5; ++line) {
    std::int32_t fast[2] = {-1, -1};
    std::int32_t rules[2] = {-2, -2};
    PairLineStep taken;
    ASSERT_EQ(segment::ReadLine(file, fast[0], fast[1], &taken), 0);
    ASSERT_EQ(segment::ReadLineByRules(other, rules[0], rules[1]), 0);
    EXPECT_EQ(fast[0], rules[0]) << number << ", line " << line;
    EXPECT_EQ(fast[1], rules[1]) << number << ", line " << line;
    EXPECT_EQ(file.bufferPos, other.bufferPos);
    if (line >= 1 && line <= 3) {
      EXPECT_EQ(taken, PairLineStep::done) << "the line step reads " << number << " itself";
      const std::int32_t magnitude = std::stoi(value);
      const std::int32_t expected[3][2] = {{magnitude, -7}, {7, -magnitude}, {-magnitude, 7}};
      EXPECT_EQ(fast[0], expected[line - 1][0]) << number << ", line " << line;
      EXPECT_EQ(fast[1], expected[line - 1][1]) << number << ", line " << line;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Lengths, LeadingZerosTest, ::testing::Range(1, 17));

// A number of nine digits beside one of every length from 1 to 10, in both places and with each
// pair of signs, zeros among them, and numbers of ten and sixteen digits on both sides of
// 2100000000: the line step takes the signs into its conversion when both numbers are certainly
// in range, so a wrong sign or weight for either place gives a wrong value, and tests the range
// of the others.
class NineDigitSignsTest : public LineStepsTest,
                           public ::testing::WithParamInterface<std::pair<bool, bool>> {};

TEST_P(NineDigitSignsTest, EachPairOfSignsReadsAsByTheRules) {
  const auto [minus1, minus2] = GetParam();
  const std::string nine = "907654321";
  const std::string others = "1098765432";
  std::string bytes;
  std::vector<std::pair<std::int64_t, std::int64_t>> expected;
  const auto add = [&](const std::string& first, const std::string& second) {
    bytes += (minus1 ? "-" : "") + first + " " + (minus2 ? "-" : "") + second + "\n";
    expected.emplace_back((minus1 ? -1 : 1) * std::stoll(first),
                          (minus2 ? -1 : 1) * std::stoll(second));
  };
  for (std::size_t length = 1; length <= others.size(); ++length) {
    const std::string other = others.substr(others.size() - length);
    add(nine, other);
    add(other, nine);
  }
  add("100000000", "000000000");
  add("000000009", "200000000");
  add("2099999999", "2100000000");
  add("2147483647", "0000002099999999");
  add("0000002100000000", "1999999999");
  TextFile other;
  OpenWith(file, bytes, "C:\\a.txt");
  OpenWith(other, bytes, "C:\\b.txt");
  for (const auto& [first, second] : expected) {
    std::int32_t fast[2] = {-1, -1};
    std::int32_t rules[2] = {-2, -2};
    PairLineStep taken;
    ASSERT_EQ(segment::ReadLine(file, fast[0], fast[1], &taken), 0);
    ASSERT_EQ(segment::ReadLineByRules(other, rules[0], rules[1]), 0);
    EXPECT_EQ(taken, PairLineStep::done) << first << " " << second;
    EXPECT_EQ(fast[0], rules[0]) << first << " " << second;
    EXPECT_EQ(fast[1], rules[1]) << first << " " << second;
    EXPECT_EQ(fast[0], first);
    EXPECT_EQ(fast[1], second);
    EXPECT_EQ(file.bufferPos, other.bufferPos);
  }
}

INSTANTIATE_TEST_SUITE_P(Signs, NineDigitSignsTest,
                         ::testing::Values(std::pair{false, false}, std::pair{true, false},
                                           std::pair{false, true}, std::pair{true, true}),
                         [](const auto& info) {
                           return std::string(info.param.first ? "Minus" : "Plain") +
                                  (info.param.second ? "Minus" : "Plain");
                         });

// A short read in the middle of the input: the buffer-full after it holds fewer bytes, and the
// bytes of the one before, line ends among them, stay behind them. Each line is skipped or read
// from every line on, across the short buffer-full.
class ShortReadTest : public LineStepsTest, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(ShortReadTest, StaleLineEndsBehindAShortReadChangeNothing) {
  std::string bytes;
  for (int line = 0; line < 90; ++line) {
    bytes += std::to_string(line * 7919 % 100003) + (line % 3 == 0 ? "\t-" : " ") +
             std::to_string(line) + (line % 4 == 0 ? "\r\n" : "\n");
  }
  const std::uint32_t limit = GetParam();
  for (int skipped = 0; skipped < 40; ++skipped) {
    std::string steps;
    if (skipped != 0) {
      steps = "S" + std::string(1, static_cast<char>('a' + (skipped - 1) % 26));
      if (skipped > 26) {
        steps = "Sz" + std::string("S") + static_cast<char>('a' + skipped - 27);
      }
    }
    for (const std::string& lineSteps : {std::string(20, 'P'), std::string("Mt")}) {
      ExpectSameAsRules(bytes, steps + lineSteps + "Sz", {0, {256, limit, 256, limit}},
                        "short read of " + std::to_string(limit) + ", " + std::to_string(skipped) +
                            " lines skipped first, then " + lineSteps);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Limits, ShortReadTest,
                         ::testing::Values(1u, 2u, 7u, 15u, 16u, 17u, 31u, 47u, 48u, 100u, 200u,
                                           255u));

// Runs of lines of other shapes (blanks in front and between, a "+", leading zeros, text behind,
// LF and CR LF), with plain lines and lines for the rules among them: read as runs of segment
// lines, which the general step takes one after the other, across buffer-fulls of every size.
class OtherShapesTest : public LineStepsTest,
                        public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(OtherShapesTest, RunsOfLinesOfOtherShapesReadAsByTheRules) {
  std::string bytes;
  for (int line = 0; line < 80; ++line) {
    const std::string first = std::to_string(line * 7919 % 100003);
    const std::string second = std::to_string(line * 104729 % 1000003);
    switch (line % 8) {
      case 0:
        bytes += "  " + first + " \t-" + second + "\r\n";
        break;
      case 1:
        bytes += "+" + first + "   00" + second + " note " + std::to_string(line) + "\n";
        break;
      case 2:
        bytes += first + " " + second + "\n";  // plain
        break;
      case 3:
        bytes += "\t-000" + first + " +" + second + "\t\r\n";
        break;
      case 4:
        bytes += first + "  " + second + " 12 -3 +\n";
        break;
      case 5:
        bytes += " $" + first + " " + second + "\n";  // a radix prefix: the rules read it
        break;
      case 6:
        bytes += first + " -" + second + "   \n";
        break;
      default:
        bytes += "  " + first + "\v" + second + "\n";
    }
  }
  const std::uint32_t limit = GetParam();
  for (const char* steps : {"MzMzMzMb", "PMyMzMzMb", "SgMzMzMzMb"}) {
    ExpectSameAsRules(bytes, steps, {0, {256, limit, 256, limit, 256}},
                      std::string("steps ") + steps + ", short reads of " + std::to_string(limit));
  }
}

INSTANTIATE_TEST_SUITE_P(Limits, OtherShapesTest, ::testing::Values(256u, 200u, 100u, 47u, 31u));

// Runs of short lines, the numbers of up to eight digits within the first 16 bytes, with lines
// around that limit among them: a line end or a CR right at byte 16, a number that runs on
// into byte 16 or 17, numbers of nine digits, leading zeros and signs. Read as runs of segment
// lines across buffer-fulls of every size, which the short step takes one after the other and
// leaves the others to the plain step. The lines have their signs, none at all (the short step
// without signs takes the run), or signs from the 60th line on only (the step with signs takes
// the run on from there).
enum class ShortLineSigns { all, none, fromLine60 };

struct ShortLinesCase {
  std::uint32_t limit;
  ShortLineSigns signs;
};

class ShortLinesTest : public LineStepsTest,
                       public ::testing::WithParamInterface<ShortLinesCase> {};

TEST_P(ShortLinesTest, RunsOfShortLinesAndLinesAroundTheLimitReadAsByTheRules) {
  // A number of exactly `digits` digits, different from line to line.
  const auto number = [](int line, int digits) {
    std::string text = std::to_string(line * 7919 % 9000 + 1000);
    while (static_cast<int>(text.size()) < digits) {
      text += text;
    }
    return text.substr(0, static_cast<std::size_t>(digits));
  };
  const ShortLineSigns signs = GetParam().signs;
  std::string bytes;
  for (int line = 0; line < 120; ++line) {
    const int digits = 1 + line % 8;
    std::string text;
    switch (line % 10) {
      case 0:
        text = number(line, 7) + " " + number(line + 1, 8) + "\n";  // its LF at byte 16
        break;
      case 1:
        text = "-" + number(line, 7) + " -" + number(line + 1, 6) + "\r\n";  // the CR at 16
        break;
      case 2:
        text = number(line, 8) + " " + number(line + 1, 8) + "\n";  // runs on into byte 16
        break;
      case 3:
        text = number(line, 1) + " " + number(line + 1, 9) + "\n";
        break;
      case 4:
        text = "-" + number(line, 9) + "\t" + number(line + 1, digits) + "\n";
        break;
      case 5:
        text = number(line, 8) + " -" + number(line + 1, 7) + "\n";  // runs on into byte 16
        break;
      case 6:
        text = "0000" + number(line, 4) + "\t-0" + number(line + 1, 6) + "\r\n";
        break;
      default:
        text = number(line, digits) + (line % 2 == 0 ? " -" : "\t") + number(line + 3, 9 - digits) +
               (line % 3 == 0 ? "\r\n" : "\n");
    }
    if (signs == ShortLineSigns::none || (signs == ShortLineSigns::fromLine60 && line < 60)) {
      std::erase(text, '-');
    }
    bytes += text;
  }
  const std::uint32_t limit = GetParam().limit;
  for (const char* steps : {"MzMzMzMzMp", "PMyMzMzMzMp", "SgMzMzMzMzMi"}) {
    ExpectSameAsRules(bytes, steps, {0, {256, limit, 256, limit, 256, limit}},
                      std::string("steps ") + steps + ", short reads of " + std::to_string(limit));
  }
}

std::vector<ShortLinesCase> ShortLinesCases() {
  std::vector<ShortLinesCase> cases;
  for (const ShortLineSigns signs :
       {ShortLineSigns::all, ShortLineSigns::none, ShortLineSigns::fromLine60}) {
    for (const std::uint32_t limit : {256u, 200u, 100u, 47u, 31u, 17u, 16u}) {
      cases.push_back({limit, signs});
    }
  }
  return cases;
}

std::string ShortLinesCaseName(const ::testing::TestParamInfo<ShortLinesCase>& info) {
  static const char* const names[] = {"Signs", "NoSigns", "SignsFromLine60"};
  return names[static_cast<int>(info.param.signs)] + std::to_string(info.param.limit);
}

INSTANTIATE_TEST_SUITE_P(Limits, ShortLinesTest, ::testing::ValuesIn(ShortLinesCases()),
                         ShortLinesCaseName);

// A skip that runs into the end of the file, or whose refill fails, after each number of lines.
struct SkipCase {
  int linesInFile;
  int failingRead;
};

class SkipEdgeTest : public LineStepsTest, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(SkipEdgeTest, ASkipThatMeetsTheEndOrAFailedReadStopsAsTheRulesDo) {
  std::string bytes;
  for (int line = 0; line < GetParam().linesInFile; ++line) {
    bytes += "1000000 " + std::to_string(line) + (line % 5 == 0 ? "\r\n" : "\n");
  }
  for (char count = 'a'; count <= 'z'; ++count) {
    for (const char* lineSteps : {"PP", "Mz"}) {
      const std::string steps = std::string("SzSzSzSz") + "S" + count + lineSteps;
      ExpectSameAsRules(bytes, steps, {GetParam().failingRead, {}},
                        std::string("skip of ") + count + " after 104 lines, then " + lineSteps);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Files, SkipEdgeTest,
                         ::testing::Values(SkipCase{100, 0}, SkipCase{105, 0}, SkipCase{118, 0},
                                           SkipCase{130, 0}, SkipCase{130, 2}, SkipCase{130, 3},
                                           SkipCase{130, 6}, SkipCase{130, 7}));

// A CR as the last byte of a buffer-full, a whole one or a short read's, with no other byte for
// the rules in front of it: a skip passes its line as ReadLineEnd passes it, with the refill
// behind the CR and a LF that this brings. With a LF behind it, another byte (a lone CR) or the
// end of the file; with that refill or the next one failing; and skips whose count is reached in
// front of its line, at it and behind it.
struct LastCarriageReturnCase {
  const char* name;
  std::size_t at;  // the CR's place in the file
  std::string behind;
  Reads reads;
};

std::string SegmentLines(int count) {
  std::string lines;
  for (int line = 0; line < count; ++line) {
    lines += std::to_string(1000000 + line * 7919) + " " + std::to_string(line) +
             (line % 3 == 0 ? "\r\n" : "\n");
  }
  return lines;
}

const LastCarriageReturnCase lastCarriageReturnCases[] = {
    {"LineFeedBehind", 255, "\n" + SegmentLines(30), {}},
    {"LoneCarriageReturn", 255, "5 6\n" + SegmentLines(30), {}},
    {"EndOfTheFile", 255, "", {}},
    {"LineFeedAndTheEnd", 255, "\n", {}},
    {"RefillFails", 255, "\n" + SegmentLines(30), {2, {}}},
    {"NextRefillFails", 255, "\n" + SegmentLines(30), {3, {}}},
    {"ShortReadLineFeedBehind", 455, "\n" + SegmentLines(30), {0, {256, 200}}},
    {"ShortReadLoneCarriageReturn", 455, "5 6\n" + SegmentLines(30), {0, {256, 200}}},
    {"ShortReadEndOfTheFile", 455, "", {0, {256, 200}}},
};

class LastCarriageReturnTest : public LineStepsTest,
                               public ::testing::WithParamInterface<LastCarriageReturnCase> {};

TEST_P(LastCarriageReturnTest, ASkipPassesItsLineAsTheRulesDo) {
  const LastCarriageReturnCase& c = GetParam();
  std::string front = SegmentLines(60);
  front.resize(c.at - 10);
  front.back() = '\n';
  const std::string bytes = front + "7 " + std::string(8, '8') + "\r" + c.behind;
  ASSERT_EQ(bytes[c.at], '\r');
  for (char count = 'a'; count <= 'z'; ++count) {
    for (const std::string& steps :
         {std::string("S") + count + "PP", "SzS" + std::string(1, count) + "PP"}) {
      ExpectSameAsRules(bytes, steps, c.reads, "steps " + steps);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, LastCarriageReturnTest,
                         ::testing::ValuesIn(lastCarriageReturnCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A byte that a line skip must leave to the rules (a lone CR, a 26) or that its quick test looks
// at twice (the CR of a CR LF, the control bytes next to CR and 26), at each offset around the
// end of the first buffer-full and over the 16- and 32-byte steps of the second, with skips
// whose count is reached in front of it, in its buffer-full and behind it. With longer lines a
// skip passes whole buffer-fulls too, and the byte stands around the end of the second as well.
struct OddByteCase {
  const char* name;
  const char* bytes;
};

const OddByteCase oddByteCases[] = {
    {"LoneCarriageReturn", "\r"},
    {"CarriageReturnLineFeed", "\r\n"},
    {"CtrlZ", "\x1a"},
    {"CtrlZLineFeed", "\x1a\n"},
    {"ControlByte", "\x0e"},
    {"EscapeLineFeed", "\x1b\n"},
};

class OddByteSkipTest : public LineStepsTest, public ::testing::WithParamInterface<OddByteCase> {};

TEST_P(OddByteSkipTest, ASkipMeetsTheByteAsTheRulesDo) {
  std::string lines;
  std::string longLines;
  for (int line = 0; line < 100; ++line) {
    lines += std::to_string(line % 10) + " " + std::to_string(line * 37 % 1000) + "\n";
    longLines += std::to_string(1000000 + line * 7919) + " " + std::to_string(line) + "\n";
  }
  for (const bool longer : {false, true}) {
    const std::string& text = longer ? longLines : lines;
    std::vector<std::size_t> offsets;
    for (std::size_t offset = 200; offset < 340; ++offset) {
      offsets.push_back(offset);
    }
    if (longer) {
      for (std::size_t offset = 490; offset < 530; ++offset) {
        offsets.push_back(offset);
      }
    }
    for (const std::size_t offset : offsets) {
      const std::string bytes = text.substr(0, offset) + GetParam().bytes + text.substr(offset);
      for (const char* steps : {"SzSzPP", "SzSjPPSz", "SzSzSzPP"}) {
        ExpectSameAsRules(bytes, steps, {},
                          std::string(steps) + " with the byte at " + std::to_string(offset) +
                              (longer ? " of the longer lines" : ""));
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Bytes, OddByteSkipTest, ::testing::ValuesIn(oddByteCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
