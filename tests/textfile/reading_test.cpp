// Reading layouts: blanks, line ends of every kind, byte 26, the end of the file, long runs,
// re-opening, failed reads, and the exact reads the 256-byte buffer asks for.
#include <algorithm>
#include <cstring>
#include <map>

#include "tests/support/segment_line.h"
#include "tests/textfile/fixture.h"
#include "textfile/bytes.h"
#include "textfile/line_tally.h"

namespace {

using ReadingTest = TextFileTest;

std::int32_t Next(TextFile& file) {
  std::int32_t value = -999;
  ReadInteger(file, value);
  return value;
}

TEST_F(ReadingTest, BlanksNulTabAndEmptyLinesBeforeANumberArePassedOver) {
  OpenWith(file, std::string("\0\t\n\r\n  \t42", 10));
  EXPECT_EQ(Next(file), 42);
  EXPECT_EQ(pendingIoResult, 0);
}

TEST_F(ReadingTest, ReadEndLeavesThePositionOnTheSameLine) {
  OpenWith(file, "1 2\n3\n");
  EXPECT_EQ(Next(file), 1);
  ReadEnd(file);
  EXPECT_EQ(Next(file), 2);
  ReadLineEnd(file);
  EXPECT_EQ(Next(file), 3);
}

// Each row: the file, then the first number of each line after skipping line ends one by one.
struct LineEndCase {
  const char* name;
  std::string bytes;
};

const LineEndCase lineEndCases[] = {
    {"LineFeeds", "1 x\n2 y\n3"},
    {"CarriageReturnLineFeeds", "1 x\r\n2 y\r\n3\r\n"},
    {"LoneCarriageReturns", "1 x\r2 y\r3\r"},
    {"Mixed", "1 x\r\n2 y\r3\n"},
    // Tabs and other control bytes are passed over like any other byte of a skipped line.
    {"ControlBytesInsideLines",
     "1 a\tb\x01"
     "c d\te f\tg h\x02i j\tk l\tm n\x03o p\tq\n2 \t\x01\n3"},
};

class LineEndTest : public TextFileTest, public ::testing::WithParamInterface<LineEndCase> {};

TEST_P(LineEndTest, EveryLineEndEndsOneLine) {
  OpenWith(file, GetParam().bytes);
  for (std::int32_t expected = 1; expected <= 3; ++expected) {
    EXPECT_EQ(Next(file), expected);
    ReadLineEnd(file);
  }
  EXPECT_EQ(Next(file), 0);
  EXPECT_EQ(pendingIoResult, 0);
}

INSTANTIATE_TEST_SUITE_P(LineEnds, LineEndTest, ::testing::ValuesIn(lineEndCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReadingTest, LoneCarriageReturnIsABlankForReadInteger) {
  OpenWith(file, "\r\r7");
  EXPECT_EQ(Next(file), 7);
}

TEST_F(ReadingTest, CarriageReturnLineFeedSplitAcrossBufferFullsIsOneLineEnd) {
  // The CR is byte 256, the last of the first buffer-full; its LF opens the second.
  std::string bytes = std::string(255, 'a') + "\r\n" + "7\n8\n";
  OpenWith(file, bytes);
  ReadLineEnd(file);
  EXPECT_EQ(Next(file), 7);
  ReadLineEnd(file);
  EXPECT_EQ(Next(file), 8);
  EXPECT_EQ(ReadResults(), (std::vector<std::uint32_t>{256, 5}));
}

TEST_F(ReadingTest, ByteTwentySixEndsTheReadableTextUntilReopened) {
  OpenWith(file,
           "12\x1a"
           "34\n5\n");
  EXPECT_EQ(Next(file), 12);
  EXPECT_EQ(Next(file), 0);
  ReadLineEnd(file);
  EXPECT_EQ(Next(file), 0);
  EXPECT_EQ(pendingIoResult, 0);
  ResetText(file);
  EXPECT_EQ(Next(file), 12);
}

TEST_F(ReadingTest, ByteTwentySixStopsALineSkipInFrontOfIt) {
  OpenWith(file, "1 abc\x1a\n2\n");
  EXPECT_EQ(Next(file), 1);
  ReadLineEnd(file);
  ReadLineEnd(file);
  EXPECT_EQ(Next(file), 0);
  EXPECT_EQ(pendingIoResult, 0);
}

// A 26 deep inside a skipped line of a longer file stops the skip there, wherever it falls
// against the 16- and 32-byte steps of the search: the line after it is never reached. Each row
// is the number of bytes of the line in front of the 26; the line is skipped once after its
// first number and once whole.
class CtrlZInSkippedLineTest : public TextFileTest, public ::testing::WithParamInterface<int> {
 protected:
  static std::string Line(int before) {
    return std::string(static_cast<std::size_t>(before), 'a') + "\x1a" + std::string(40, 'b') +
           "\n";
  }
  // After the skip nothing more can be read, no number and no line end, without failure,
  // until the file is opened again.
  void ExpectStoppedAtTheCtrlZ() {
    ASSERT_LT(file.bufferPos, file.bufferEnd);
    EXPECT_EQ(file.buffer[file.bufferPos], 26);
    EXPECT_EQ(Next(file), 0);
    ReadLineEnd(file);
    EXPECT_EQ(Next(file), 0);
    EXPECT_EQ(pendingIoResult, 0);
    ResetText(file);
    EXPECT_EQ(Next(file), 1);
  }
};

TEST_P(CtrlZInSkippedLineTest, AfterANumber) {
  OpenWith(file, "1 " + Line(GetParam()) + "2\n3\n");
  EXPECT_EQ(Next(file), 1);
  ReadLineEnd(file);
  ExpectStoppedAtTheCtrlZ();
}

TEST_P(CtrlZInSkippedLineTest, WholeLine) {
  OpenWith(file, "1\n" + Line(GetParam()) + "2\n3\n");
  EXPECT_EQ(Next(file), 1);
  ReadLineEnd(file);
  ReadLineEnd(file);
  ExpectStoppedAtTheCtrlZ();
}

INSTANTIATE_TEST_SUITE_P(Offsets, CtrlZInSkippedLineTest,
                         ::testing::Values(15, 16, 17, 20, 29, 30, 31, 32, 33, 47, 48, 63, 64, 100,
                                           200, 251, 252, 253, 300),
                         [](const auto& info) { return "Before" + std::to_string(info.param); });

TEST_F(ReadingTest, ByteTwentySixAfterBlanksYieldsZero) {
  OpenWith(file, "  \n \x1a 9");
  EXPECT_EQ(Next(file), 0);
  EXPECT_EQ(pendingIoResult, 0);
}

TEST_F(ReadingTest, NumberAtTheEndOfTheFileWithoutLineEnd) {
  OpenWith(file, "5");
  EXPECT_EQ(Next(file), 5);
  ReadLineEnd(file);
  EXPECT_EQ(pendingIoResult, 0);
}

TEST_F(ReadingTest, ReadsAfterTheEndAskTheSystemOnceMoreEachAndYieldZero) {
  OpenWith(file, "5\n");
  EXPECT_EQ(Next(file), 5);
  ReadLineEnd(file);
  EXPECT_EQ(ReadResults().size(), 1u);
  EXPECT_EQ(Next(file), 0);
  ReadLineEnd(file);
  EXPECT_EQ(Next(file), 0);
  EXPECT_EQ(pendingIoResult, 0);
  EXPECT_EQ(ReadResults(), (std::vector<std::uint32_t>{2, 0, 0, 0}));
}

TEST_F(ReadingTest, EmptyFileAndBlankFileYieldZeroWithoutFailure) {
  for (const std::string& bytes : {std::string(), std::string(" \r\n\t\n")}) {
    OpenWith(file, bytes);
    EXPECT_EQ(Next(file), 0);
    ReadLineEnd(file);
    EXPECT_EQ(pendingIoResult, 0);
    CloseText(file);
  }
}

TEST_F(ReadingTest, RunOf300DigitsIsSplitAt255Bytes) {
  OpenWith(file, "1" + std::string(254, '0') + std::string(44, '0') + "3\n");
  EXPECT_EQ(Next(file), 0);
  EXPECT_EQ(pendingIoResult, invalidNumber);
  pendingIoResult = 0;
  EXPECT_EQ(Next(file), 3);  // the other 45 digits: 44 zeros and a 3
  EXPECT_EQ(pendingIoResult, 0);
}

TEST_F(ReadingTest, RunOf300ZerosIsTwoZeros) {
  OpenWith(file, std::string(300, '0') + " 8");
  EXPECT_EQ(Next(file), 0);
  EXPECT_EQ(Next(file), 0);
  EXPECT_EQ(Next(file), 8);
  EXPECT_EQ(pendingIoResult, 0);
}

TEST_F(ReadingTest, TokenCrossingABufferBoundaryIsGatheredWhole) {
  OpenWith(file, std::string(254, ' ') + "1234 5");
  EXPECT_EQ(Next(file), 1234);
  EXPECT_EQ(Next(file), 5);
}

// GatherToken takes its first byte whatever it is (26 aside), even into a full token, where it
// is taken but not kept; then the bytes behind it up to the next byte of 32 or below.
struct GatherCase {
  const char* name;
  std::string bytes;
  std::string tokenBefore;
  std::int32_t maxLength;
  std::string tokenAfter;
  std::int32_t positionAfter;
};

const GatherCase gatherCases[] = {
    {"RunOfBytesAbove32", "ab c", "", 255, "ab", 2},
    {"BlankFirst", " ab c", "", 255, " ab", 3},
    {"TabFirst", "\tab c", "", 255, "\tab", 3},
    {"TwoBlanksFirst", "  ab", "", 255, " ", 1},
    {"CtrlZFirst",
     "\x1a"
     "ab",
     "", 255, "", 0},
    {"FullToken", "ab", "xy", 2, "xy", 1},
    {"NoRoom", "ab", "", 0, "", 1},
    {"RoomForOne", "abc", "", 1, "a", 1},
};

class GatherTest : public TextFileTest, public ::testing::WithParamInterface<GatherCase> {};

TEST_P(GatherTest, TakesTheFirstByteThenTheRun) {
  const GatherCase& c = GetParam();
  TextFile file;
  OpenWith(file, c.bytes);
  ASSERT_TRUE(EnsureReadable(file));
  ShortText token = Text(c.tokenBefore);
  GatherToken(file, token, c.maxLength);
  EXPECT_EQ(Bytes(token), c.tokenAfter);
  EXPECT_EQ(file.bufferPos, c.positionAfter);
}

INSTANTIATE_TEST_SUITE_P(Gathering, GatherTest, ::testing::ValuesIn(gatherCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReadingTest, ResetTextOnAnOpenFileReadsTheFirstNumberAgain) {
  OpenWith(file, "11\n22\n");
  EXPECT_EQ(Next(file), 11);
  EXPECT_EQ(Next(file), 22);
  ResetText(file);
  EXPECT_EQ(pendingIoResult, 0);
  EXPECT_EQ(Next(file), 11);
  // One open more, one close of the first handle, and the bytes asked for again.
  EXPECT_EQ(fake::CallsOf(fake::Call::createFile).size(), 2u);
  EXPECT_EQ(fake::CallsOf(fake::Call::closeHandle).size(), 1u);
  EXPECT_EQ(ReadResults(), (std::vector<std::uint32_t>{6, 6}));
}

// The refill happens as soon as the last buffered byte is taken, except after the LF that ends
// a line skip: then only the next operation asks for more.
TEST_F(ReadingTest, LineFeedAsLastBufferedByteAsksForNoRefill) {
  OpenWith(file, std::string(255, 'a') + "\n");
  ReadLineEnd(file);
  EXPECT_EQ(ReadResults(), (std::vector<std::uint32_t>{256}));
  CloseText(file);
  EXPECT_EQ(ReadResults(), (std::vector<std::uint32_t>{256}));
}

TEST_F(ReadingTest, DigitAsLastBufferedByteRefillsAtOnce) {
  OpenWith(file, std::string(255, ' ') + "7");
  EXPECT_EQ(Next(file), 7);
  EXPECT_EQ(ReadResults(), (std::vector<std::uint32_t>{256, 0}));
}

TEST_F(ReadingTest, ReadPatternOfASeriesOfStatements) {
  // Three lines of 100 bytes: skipping line 1, then reading lines 2 and 3 number by number.
  const std::string line1 = std::string(99, 'z') + "\n";
  const std::string line2 = "17 " + std::string(96, ' ') + "\n";
  const std::string line3 = "-4 8" + std::string(95, ' ') + "\n";
  OpenWith(file, line1 + line2 + line3);
  ReadLineEnd(file);
  EXPECT_EQ(ReadResults(), (std::vector<std::uint32_t>{256}));
  EXPECT_EQ(Next(file), 17);
  ReadLineEnd(file);
  EXPECT_EQ(Next(file), -4);  // line 3 begins at byte 201, in the first buffer-full
  EXPECT_EQ(Next(file), 8);
  EXPECT_EQ(ReadResults(), (std::vector<std::uint32_t>{256}));
  ReadLineEnd(file);  // crosses into the second buffer-full and reaches the last LF
  EXPECT_EQ(ReadResults(), (std::vector<std::uint32_t>{256, 44}));
  EXPECT_EQ(Next(file), 0);
  EXPECT_EQ(ReadResults(), (std::vector<std::uint32_t>{256, 44, 0}));
}

// Failed reads: the operating system's code is left; what was gathered is still converted.
struct FailedReadCase {
  const char* name;
  std::string bytes;
  int failingRead;
  std::uint32_t error;
  std::int32_t value;
  std::uint16_t pending;
};

const FailedReadCase failedReadCases[] = {
    {"FirstReadFails", "5\n", 1, os::errorAccessDenied, 0, 5},
    {"ReadFaultMapsTo161", "5\n", 1, os::errorReadFault, 0, 161},
    {"GatheredDigitsStillConvert", std::string(254, ' ') + "12" + "34", 2, os::errorReadFault, 12,
     161},
    {"BadGatheredTokenReplacesWith106", std::string(254, ' ') + "1a" + "34", 2, os::errorReadFault,
     0, invalidNumber},
    {"BrokenPipeIsTheEndOfTheFile", "5\n", 1, os::errorBrokenPipe, 0, 0},
    {"BrokenPipeMidTokenEndsIt", std::string(254, ' ') + "12" + "34", 2, os::errorBrokenPipe, 12,
     0},
};

class FailedReadTest : public TextFileTest, public ::testing::WithParamInterface<FailedReadCase> {};

TEST_P(FailedReadTest, LeavesTheMappedCode) {
  const FailedReadCase& c = GetParam();
  OpenWith(file, c.bytes);
  fake::Script({fake::Target::readFile, c.failingRead, false, c.error});
  EXPECT_EQ(Next(file), c.value);
  EXPECT_EQ(pendingIoResult, c.pending);
  EXPECT_TRUE(fake::FaultHit());
  EXPECT_EQ(file.bufferPos, file.bufferEnd) << "a failed read delivers no bytes";
}

INSTANTIATE_TEST_SUITE_P(FailedReads, FailedReadTest, ::testing::ValuesIn(failedReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReadingTest, FailedReadDuringLineSkipLeavesTheCode) {
  OpenWith(file, std::string(300, 'a') + "\n9\n");
  fake::Script({fake::Target::readFile, 2, false, os::errorReadFault});
  ReadLineEnd(file);
  EXPECT_EQ(pendingIoResult, 161);
}

// The inline steps must leave exactly what the full rules leave. The same text is read both
// ways with every shift against the buffer's end (0 to 299 blanks in front), so each token, line
// and line end falls at every distance from a refill and from the buffer's start: the same
// targets, pending numbers and positions after every step, and the same reads. One record takes
// the steps as the program's body does, the inline shortcuts first; the other takes the full
// rules alone.
struct ShiftCase {
  const char* name;
  std::string text;
  // "I" reads a number, "L" a line end, "P" a line of two numbers (the line-at-once step, or
  // when it declines the four steps one by one), "S" and a digit passes over that many lines
  // (the digit 0 stands for ten), "R" opens again. The text is read twice over.
  const char* steps;
  bool inlineTaken = true;  // whether the line-at-once step and the inline skip are taken
};

const ShiftCase shiftCases[] = {
    {"OddTokens",
     "000000 - 0000000000000012 -0000002147483648 00000000000000001 10000000000000001\n"
     "12 -3 2147483647 2147483648 $1F 0000000001 99999999999\r\n7 8 x\ty\x01z\r9\n"
     "123456789 1234567890 12345678 x1 12a 9999999$ 1\x1a 5",
     "IIIIIIL"
     "IIIIIIIL"
     "IILIL"
     "IIIIIIIIIL",
     false},
    {"Unsigned10",
     "1087562516 1894944064\n1366015415 1503067416\n2122494777 1830164463\n"
     "1522776231 2122226977\n1353439613 1617915207\n2147483647 1000000000\n",
     "PPPPPPPPPPPPRS0PPRS3PPPP"},
    {"Signed9",
     "76308291 779918795\n-438409224 -723465179\n-977989516 -538495871\n"
     "-501120464 72051133\n-15910359 527764791\n-8 0\n-0 -999999999\n",
     "PPPPPPPPPPPPPPRS0PPRS4PPPP"},
    {"Signed10",
     "1087562516 1894944065\n-2122494778 1522776232\n-2147483648 2147483647\n"
     "1353439613 -1575027539\n-1000000000 -2147483648\n1082677497 1308029347\n",
     "PPPPPPPPPPPPRS0PPRS3PPPP"},
    {"Unsigned5",
     "16867 30460\n80192 38707\n49456 98040\n75111 51002\n98019 37721\n58464 33748\n"
     "55100 17806\n16484 47743\n1 2\n",
     "PPPPPPPPPPPPPPPPPPRS0S5PPRS3PPP"},
    {"Signed9CarriageReturnLineFeed",
     "-304605167 -387075004\r\n-980400606 510026416\r\n377211490 337483756\r\n"
     "178069091 477434989\r\n-114319323 711306991\r\n-823365136 442847019\r\n",
     "PPPPPPPPPPPPRS0PPRS3PPP"},
    {"Signed9Tab",
     "-304605167\t-387075004\n-980400606\t510026416\n377211490\t337483756\n"
     "178069091\t477434989\n-114319323\t711306991\n-823365136\t442847019\n",
     "PPPPPPPPPPPPRS0PPRS3PPP"},
    {"Mixed",
     "-22733907  0045558490\n41937221 67922999   note 708\r\n69403158\t\t-26258377\r\n"
     "-23030288\t  -44882579 \t\tnote 467\r\n  +49076589 00034875637\n"
     "-098622314   +0050395514  \tnote 27\r\n-0043950131  \t-48942286\n",
     "PPPPPPPPPPPPPPRS0PPRS3PPPP"},
    // Lines the line-at-once step must decline, or must take with care: a lone CR, the second
    // number on the next line, a 26 on the line, a bare sign, a sign twice, 17 digits and more,
    // a value just out of range, empty lines to pass over, a line end at once.
    {"Awkward",
     "1 2\r3 4\r\n5\n6\n7 8\x1a 9\n-\t+\n--5 +-6\n00000000000000001 000000000000000002\n"
     "-2147483649 2147483648\n\n\n\n10 11\r\r12 13\n14 15\n\r\n16 17 18\n",
     "PPIIPLIILPLPLPLS3PPPLRS0S9PP", false},
    // Lines whose ends lie more than 32 bytes behind the numbers, behind tabs and blanks, or
    // behind a CR that ends a line alone; a 26 on the last one.
    {"LongLines",
     "1 2 a long note behind the numbers\t\t\tand more\n3 4\tnote\t\r\n"
     "5 6                                        \t\r\n"
     "7 8\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\r9 10\n"
     "11 12                                        \x1a 13\n",
     "PPPPPPRS3PPRS5PRS2S2L"},
    // Second numbers that begin within the 32 bytes the line-at-once step looks at and end
    // past them.
    {"SecondNumberPastTheWindow",
     "7\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t000000000000012\n"
     "-5                             +6\r\n1 2\n-3                        -0000000000004\n",
     "PPPP", false},
    // Lines to pass over that end in lone CRs, CR LF and LF, with runs of line ends.
    {"LoneCarriageReturns",
     "1 2\r3 4\r5 6\n7 8\r\n9 10\r\r\r11 12\n\n13 14\r15 16\r\n17 18\r19 20\r21 22\n"
     "23 24\r25 26\r27 28\r\n\r\n29 30\r31 32\r33 34\r35 36\r37 38\r39 40\n41 42\n",
     "S3S2PS1S4PS9S0S0L", false},
};

// The byte classes the inline steps and the searches look at 16 bytes at a time, against the
// byte rules they stand for, for every byte value in every lane.
struct ByteClassCase {
  const char* name;
  std::uint32_t (*mask)(byteclass::Chunk chunk);
  bool (*byteRule)(std::uint8_t b);
};

const ByteClassCase byteClassCases[] = {
    {"Blanks", byteclass::Blanks, [](std::uint8_t b) { return b <= 32 && b != 26; }},
    {"Digits", byteclass::Digits, [](std::uint8_t b) { return b >= '0' && b <= '9'; }},
    {"LineEndBytes", byteclass::LineEndBytes,
     [](std::uint8_t b) { return b == 10 || b == 13 || b == 26; }},
    {"AtMost32", [](byteclass::Chunk chunk) { return byteclass::AtMost(chunk, 32); },
     [](std::uint8_t b) { return b <= 32; }},
    {"Equal13", [](byteclass::Chunk chunk) { return byteclass::Equal(chunk, 13); },
     [](std::uint8_t b) { return b == 13; }},
    {"Above32", byteclass::Above32, [](std::uint8_t b) { return b > 32; }},
    {"TenTo26", byteclass::TenTo26, [](std::uint8_t b) { return b >= 10 && b <= 26; }},
};

class ByteClassTest : public ::testing::TestWithParam<ByteClassCase> {};

TEST_P(ByteClassTest, EveryByteValueInEveryLaneIsClassedAsByTheByteRule) {
  const ByteClassCase& c = GetParam();
  for (int value = 0; value < 256; ++value) {
    for (int lane = 0; lane < 16; ++lane) {
      std::uint8_t bytes[16];
      for (int i = 0; i < 16; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i == lane ? value : 255 - value);
      }
      const std::uint32_t mask = c.mask(byteclass::LoadChunk(bytes));
      for (int i = 0; i < 16; ++i) {
        ASSERT_EQ((mask >> i & 1) != 0, c.byteRule(bytes[i]))
            << "byte " << int{bytes[i]} << " in lane " << i;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Classes, ByteClassTest, ::testing::ValuesIn(byteClassCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The tally of line ends that passing over whole buffer-fulls makes, for each byte value it
// tells apart at every position of runs of several lengths and just behind them, alone and with
// a LF behind it (where only a LF behind a CR counts): the bytes around a CR and a 26 and the
// control bytes up to 27, which the quick test of odd bytes lets through to the exact one, must
// change nothing. A run of 256 with no LF behind it, as a buffer-full has its stop byte there, is
// tallied by the steps for a whole buffer-full too, and so are runs from every start within a
// chunk. And for a buffer-full of LFs, the most a count can be. The tally of a buffer-full's LFs
// alone must count the same, or leave every buffer-full with a byte of 13 to 26 to the full one;
// it finds the LFs among shifted bytes, so the bytes next to LF (a tab and 11) must not count.
TEST(TallyLinesTest, LineFeedsAndOddBytesAreSeenAtEveryPositionAndNoneBehind) {
  for (const std::int32_t count : {0, 1, 15, 16, 17, 31, 32, 33, 48, 63, 64, 65, 200, 255, 256}) {
    for (const int value : {9, 10, 11, 12, 13, 14, 25, 26, 27, 28, int{'0'}, 255}) {
      for (std::int32_t at = 0; at < count + 16; ++at) {
        for (const bool lineFeedBehind : {false, true}) {
          std::uint8_t bytes[256 + 32];
          std::memset(bytes, 'a', sizeof bytes);
          bytes[at] = static_cast<std::uint8_t>(value);
          if (lineFeedBehind) {
            bytes[at + 1] = 10;
          }
          const std::int32_t lineFeeds =
              (at < count && value == 10 ? 1 : 0) + (lineFeedBehind && at + 1 < count ? 1 : 0);
          const bool irregular = at < count && (value == 26 || (value == 13 && !lineFeedBehind));
          const std::int32_t expected = irregular ? byteclass::irregularLines : lineFeeds;
          ASSERT_EQ(byteclass::TallyLines(bytes, count), expected)
              << "byte " << value << (lineFeedBehind ? " and a LF" : "") << " at " << at << " of "
              << count;
          if (count == 256 && bytes[256] != 10) {  // a buffer-full has its stop byte there
            ASSERT_EQ(byteclass::TallyBufferFull(bytes), expected)
                << "byte " << value << (lineFeedBehind ? " and a LF" : "") << " at " << at
                << " of a buffer-full";
            // The tally of LFs alone leaves every buffer-full with a byte of 13 to 26 to it.
            const bool leftToIt = at < count && value >= 13 && value <= 26;
            ASSERT_EQ(byteclass::TallyLineFeedBufferFull(bytes),
                      leftToIt ? byteclass::irregularLines : expected)
                << "byte " << value << (lineFeedBehind ? " and a LF" : "") << " at " << at
                << " of a buffer-full, by its LFs";
          }
        }
      }
    }
  }
  // Runs of 256 from every start within a chunk, the stop byte behind them: LFs only, and every
  // second byte a LF behind a CR or an "a" (a CR last when the run starts at an odd byte).
  const auto byTheRule = [](const std::uint8_t* bytes) {
    std::int32_t lineFeeds = 0;
    for (std::int32_t i = 0; i < 256; ++i) {
      if (bytes[i] == 26 || (bytes[i] == 13 && bytes[i + 1] != 10)) {
        return byteclass::irregularLines;
      }
      lineFeeds += bytes[i] == 10 ? 1 : 0;
    }
    return lineFeeds;
  };
  for (std::int32_t start = 0; start < 16; ++start) {
    alignas(16) std::uint8_t bytes[16 + 256 + 32];
    for (const bool mixed : {false, true}) {
      std::memset(bytes, 10, sizeof bytes);
      for (std::size_t i = 0; mixed && i < sizeof bytes; i += 2) {
        bytes[i] = i % 4 == 0 ? 13 : 'a';
      }
      bytes[start + 256] = stopByte;
      const std::int32_t expected = byTheRule(bytes + start);
      EXPECT_EQ(byteclass::TallyLines(bytes + start, 256), expected) << "from " << start;
      EXPECT_EQ(byteclass::TallyBufferFull(bytes + start), expected) << "from " << start;
      EXPECT_EQ(byteclass::TallyLineFeedBufferFull(bytes + start),
                mixed ? byteclass::irregularLines : expected)
          << "from " << start << ", by its LFs";
    }
  }
}

// The value of runs of every length from 1 to 16, with digits and non-digits in front of them
// that must not count, two of different lengths at once, both ways round.
TEST(DigitRunTest, TwoRunsOfEveryLengthHaveTheirValues) {
  const char digits[] = "9876543210987654";
  for (std::int32_t length1 = 1; length1 <= 16; ++length1) {
    for (std::int32_t length2 = 1; length2 <= 16; ++length2) {
      std::uint8_t bytes[64];
      std::memset(bytes, '7', 16);
      std::memset(bytes + 16, 255, 16);
      std::memset(bytes + 32, '7', 32);
      std::memcpy(bytes + 32 - length1, digits + 16 - length1, static_cast<std::size_t>(length1));
      std::memcpy(bytes + 64 - length2, digits, static_cast<std::size_t>(length2));
      std::uint64_t expected1 = 0;
      std::uint64_t expected2 = 0;
      for (std::int32_t i = 0; i < length1; ++i) {
        expected1 = expected1 * 10 + static_cast<std::uint64_t>(digits[16 - length1 + i] - '0');
      }
      for (std::int32_t i = 0; i < length2; ++i) {
        expected2 = expected2 * 10 + static_cast<std::uint64_t>(digits[i] - '0');
      }
      std::uint64_t values[2];
      byteclass::TwoDigitRunValues(bytes + 32, length1, bytes + 64, length2, values);
      EXPECT_EQ(values[0], expected1) << "lengths " << length1 << ", " << length2;
      EXPECT_EQ(values[1], expected2) << "lengths " << length1 << ", " << length2;
      byteclass::TwoDigitRunValues(bytes + 64, length2, bytes + 32, length1, values);
      EXPECT_EQ(values[0], expected2) << "lengths " << length2 << ", " << length1;
      EXPECT_EQ(values[1], expected1) << "lengths " << length2 << ", " << length1;
    }
  }
}

// Two runs of every pair of lengths from 1 to 16, with leading zeros in front of their last eight
// digits: their values below 10^8 at once, with each pair of signs, and no value when a byte of
// either is no digit or a digit in front of the last eight is not 0.
TEST(DigitRunTest, TwoShortRunsHaveTheirSignedValuesAndOthersNone) {
  const char digits[] = "9876543210987654";
  for (std::int32_t length1 = 1; length1 <= 16; ++length1) {
    for (std::int32_t length2 = 1; length2 <= 16; ++length2) {
      std::uint8_t bytes[64];
      std::memset(bytes, '7', sizeof bytes);
      const auto place = [&bytes](std::int32_t end, std::int32_t length, const char* last8) {
        std::memset(bytes + end - length, '0', static_cast<std::size_t>(length));
        const std::int32_t shown = std::min(length, 8);
        std::memcpy(bytes + end - shown, last8 + 8 - shown, static_cast<std::size_t>(shown));
      };
      place(32, length1, digits);
      place(64, length2, digits + 8);
      const auto valueOf = [](const char* last8, std::int32_t length) {
        std::int32_t value = 0;
        for (std::int32_t i = 8 - std::min(length, 8); i < 8; ++i) {
          value = value * 10 + (last8[i] - '0');
        }
        return value;
      };
      const auto length1Bytes = static_cast<std::size_t>(length1);
      const auto length2Bytes = static_cast<std::size_t>(length2);
      const std::string where =
          "lengths " + std::to_string(length1) + ", " + std::to_string(length2);
      for (const bool minus1 : {false, true}) {
        for (const bool minus2 : {false, true}) {
          const std::uint32_t signs =
              (minus1 ? byteclass::firstMinus : 0u) | (minus2 ? byteclass::secondMinus : 0u);
          std::uint64_t pair = 0;
          ASSERT_TRUE(byteclass::TwoCheckedShortSignedDigitRunValues(
              bytes + 32, length1Bytes, bytes + 64, length2Bytes, signs, pair))
              << where << ", signs " << signs;
          EXPECT_EQ(linestep::FirstOfPair(pair),
                    minus1 ? -valueOf(digits, length1) : valueOf(digits, length1))
              << where << ", signs " << signs;
          EXPECT_EQ(linestep::SecondOfPair(pair),
                    minus2 ? -valueOf(digits + 8, length2) : valueOf(digits + 8, length2))
              << where << ", signs " << signs;
        }
      }
      EXPECT_TRUE(byteclass::TwoDigitRuns(bytes + 32, length1, bytes + 64, length2)) << where;
      std::uint64_t pair = 0;
      for (std::int32_t at = 0; at < length1 + length2; ++at) {
        const std::int32_t index = at < length1 ? 32 - length1 + at : 64 - length2 + (at - length1);
        const std::int32_t fromEnd = at < length1 ? length1 - at : length1 + length2 - at;
        const std::uint8_t kept = bytes[index];
        for (const std::uint8_t other : {std::uint8_t{'/'}, std::uint8_t{':'}, std::uint8_t{' '},
                                         std::uint8_t{'-'}, std::uint8_t{255}}) {
          bytes[index] = other;
          ASSERT_FALSE(byteclass::TwoCheckedShortSignedDigitRunValues(
              bytes + 32, length1Bytes, bytes + 64, length2Bytes,
              byteclass::firstMinus | byteclass::secondMinus, pair))
              << where << ", byte " << int{other} << " at " << at;
          ASSERT_FALSE(byteclass::TwoDigitRuns(bytes + 32, length1, bytes + 64, length2))
              << where << ", byte " << int{other} << " at " << at;
        }
        if (fromEnd > 8) {
          bytes[index] = '1';
          ASSERT_FALSE(byteclass::TwoCheckedShortSignedDigitRunValues(
              bytes + 32, length1Bytes, bytes + 64, length2Bytes, 0, pair))
              << where << ", a 1 at " << at;
          ASSERT_TRUE(byteclass::TwoDigitRuns(bytes + 32, length1, bytes + 64, length2)) << where;
        }
        bytes[index] = kept;
      }
    }
  }
}

// Two numbers of 1 to 8 digits as the short line step gives them: the first run with its "-"
// among its bytes, the second's "-" in front of its digits, with each pair of signs; the bytes in
// front of each run, digits or not, must not count.
TEST(DigitRunTest, TwoShortNumbersWithTheFirstSignAmongItsBytesHaveTheirValues) {
  const char digits[] = "9876543210987654";
  for (std::int32_t length1 = 1; length1 <= 8; ++length1) {
    for (std::int32_t length2 = 1; length2 <= 8; ++length2) {
      for (const bool minus1 : {false, true}) {
        for (const bool minus2 : {false, true}) {
          std::uint8_t bytes[64];
          std::memset(bytes, '7', 24);
          std::memset(bytes + 24, 255, 24);
          std::memset(bytes + 48, '7', 16);
          std::memcpy(bytes + 32 - length1, digits, static_cast<std::size_t>(length1));
          std::memcpy(bytes + 64 - length2, digits + 8, static_cast<std::size_t>(length2));
          if (minus1) {
            bytes[32 - length1 - 1] = '-';
          }
          if (minus2) {
            bytes[64 - length2 - 1] = '-';
          }
          std::int32_t value1 = 0;
          std::int32_t value2 = 0;
          for (std::int32_t i = 0; i < length1; ++i) {
            value1 = value1 * 10 + (digits[i] - '0');
          }
          for (std::int32_t i = 0; i < length2; ++i) {
            value2 = value2 * 10 + (digits[8 + i] - '0');
          }
          const std::ptrdiff_t signs = (minus1 ? -2 : -1) + (minus2 ? 2 : 0);
          const std::uint64_t pair = byteclass::TwoShortNumberValues(
              bytes + 32, static_cast<std::size_t>(length1 + (minus1 ? 1 : 0)), bytes + 64,
              static_cast<std::size_t>(length2), signs);
          const std::string where = "lengths " + std::to_string(length1) + ", " +
                                    std::to_string(length2) + ", signs " + std::to_string(signs);
          EXPECT_EQ(linestep::FirstOfPair(pair), minus1 ? -value1 : value1) << where;
          EXPECT_EQ(linestep::SecondOfPair(pair), minus2 ? -value2 : value2) << where;
        }
      }
    }
  }
}

// Two runs of every pair of lengths from 1 to 16 as the plain line step converts them, with each
// pair of signs: numbers of nine digits and more, at and around the limits and around 2100000000
// (where the conversion stops folding the signs into its weights), with zeros in front up to the
// run's length, and digits in front of each run that must not count. Within -2147483648 to
// 2147483647 both have their signed values; otherwise there are none.
TEST(DigitRunTest, TwoLongRunsHaveTheirSignedValuesWithinTheLimitsOnly) {
  const std::string tails[] = {"987654321",  "2099999999", "2100000000",
                               "2147483647", "2147483648", "9876543210987654"};
  const auto runOf = [](const std::string& tail, std::size_t length) {
    return length >= tail.size() ? std::string(length - tail.size(), '0') + tail
                                 : tail.substr(tail.size() - length);
  };
  for (std::size_t length1 = 1; length1 <= 16; ++length1) {
    for (std::size_t length2 = 1; length2 <= 16; ++length2) {
      for (const std::string& tail1 : tails) {
        for (const std::string& tail2 : tails) {
          const std::string run1 = runOf(tail1, length1);
          const std::string run2 = runOf(tail2, length2);
          std::uint8_t bytes[64];
          std::memset(bytes, '7', sizeof bytes);
          std::memcpy(bytes + 32 - length1, run1.data(), length1);
          std::memcpy(bytes + 64 - length2, run2.data(), length2);
          for (const bool minus1 : {false, true}) {
            for (const bool minus2 : {false, true}) {
              const std::int64_t value1 = (minus1 ? -1 : 1) * std::stoll(run1);
              const std::int64_t value2 = (minus2 ? -1 : 1) * std::stoll(run2);
              const auto inRange = [](std::int64_t value) {
                return value >= -2147483648LL && value <= 2147483647LL;
              };
              const std::string where =
                  (minus1 ? "-" : "") + run1 + " " + (minus2 ? "-" : "") + run2;
              std::uint64_t pair = 0;
              ASSERT_EQ(byteclass::TwoLongDigitRunValues(bytes + 32, length1, bytes + 64, length2,
                                                         byteclass::SignPair(minus1, minus2), pair),
                        inRange(value1) && inRange(value2))
                  << where;
              if (inRange(value1) && inRange(value2)) {
                EXPECT_EQ(linestep::FirstOfPair(pair), value1) << where;
                EXPECT_EQ(linestep::SecondOfPair(pair), value2) << where;
              }
            }
          }
        }
      }
    }
  }
}

// Tokens of an optional sign and 0 to 17 digits, leading zeros in front of up to nine significant
// ones, and the same with a byte next to the digits (a "/" or a ":") in each place: the check of
// a number in front of a refill (generalstep::ShortNumberToken) takes exactly those of 1 to 16
// digits below 10^8, and the rules read each of them without a failure, to its value.
TEST(ShortNumberTokenTest, TakesTheShortNumbersAndOnlyThose) {
  const std::string nines = "987654321";
  for (const std::string sign : {"", "+", "-"}) {
    for (std::size_t length = 0; length <= 17; ++length) {
      for (std::size_t significant = 0; significant <= std::min<std::size_t>(length, 9);
           ++significant) {
        const std::string digits =
            std::string(length - significant, '0') + nines.substr(9 - significant);
        for (std::size_t bad = 0; bad <= digits.size(); ++bad) {
          std::string token = sign + digits;
          if (bad < digits.size()) {
            token[sign.size() + bad] = bad % 2 == 0 ? '/' : ':';
          }
          if (token.empty()) {
            continue;
          }
          std::uint8_t bytes[64];
          std::memset(bytes, ' ', sizeof bytes);
          std::memcpy(bytes + 20, token.data(), token.size());
          const bool expected =
              bad == digits.size() && length >= 1 && length <= 16 && significant <= 8;
          ASSERT_EQ(generalstep::ShortNumberToken(bytes, 20, 20 + token.size()), expected)
              << '"' << token << '"';
          if (expected) {
            std::int32_t value = -1;
            std::int32_t position = -1;
            ParseIntegerByRules(bytes + 20, static_cast<std::int32_t>(token.size()), value,
                                position);
            EXPECT_EQ(position, 0) << token;
            EXPECT_EQ(value, std::stoi(token)) << token;
          }
        }
      }
    }
  }
}

class ShiftTest : public TextFileTest, public ::testing::WithParamInterface<ShiftCase> {};

TEST_P(ShiftTest, InlineStepsAgreeWithTheFullRulesAtEveryShift) {
  const ShiftCase& c = GetParam();
  bool lineAtOnce = false;  // whether the line-at-once step was taken at all
  bool skippedInline = false;
  for (int shift = 0; shift < 300; ++shift) {
    const std::string bytes = std::string(static_cast<std::size_t>(shift), ' ') + c.text + c.text;
    fake::Reset();
    TextFile other;
    OpenWith(file, bytes, "C:\\a.txt");
    OpenWith(other, bytes, "C:\\b.txt");
    for (std::size_t step = 0; c.steps[step] != '\0'; ++step) {
      std::int32_t fast[2] = {-1, -1};
      std::int32_t rules[2] = {-1, -1};
      std::uint16_t fastPending;
      switch (c.steps[step]) {
        case 'I':
          ReadInteger(file, fast[0]);
          fastPending = pendingIoResult;
          pendingIoResult = 0;
          ReadIntegerByRules(other, rules[0]);
          break;
        case 'L':
          ReadLineEnd(file);
          fastPending = pendingIoResult;
          pendingIoResult = 0;
          ReadLineEndByRules(other);
          break;
        case 'P': {
          PairLineStep taken;
          const int failed = segment::ReadLine(file, fast[0], fast[1], &taken);
          lineAtOnce = lineAtOnce || taken == PairLineStep::done;
          fastPending = pendingIoResult;
          pendingIoResult = 0;
          ASSERT_EQ(failed, segment::ReadLineByRules(other, rules[0], rules[1]));
          break;
        }
        case 'S': {
          // As the body skips lines: all but one inline where it can, then one line end.
          const std::int64_t lines = c.steps[++step] == '0' ? 10 : c.steps[step] - '0';
          skippedInline = segment::SkipLines(file, lines) != 0 || skippedInline;
          fastPending = pendingIoResult;
          pendingIoResult = 0;
          segment::SkipLinesByRules(other, lines);
          break;
        }
        default:
          ResetText(file);
          fastPending = pendingIoResult;
          pendingIoResult = 0;
          ResetText(other);
          break;
      }
      const std::string where = "shift " + std::to_string(shift) + ", step " + std::to_string(step);
      ASSERT_EQ(fast[0], rules[0]) << where;
      ASSERT_EQ(fast[1], rules[1]) << where;
      ASSERT_EQ(fastPending, pendingIoResult) << where;
      ASSERT_EQ(file.bufferPos, other.bufferPos) << where;
      ASSERT_EQ(file.bufferEnd, other.bufferEnd) << where;
      pendingIoResult = 0;
    }
    // The reads of each record, told apart by the name each handle was opened with.
    std::map<os::Handle, int> record;
    std::vector<std::uint32_t> reads[2];
    for (const fake::CallRecord& call : fake::Calls()) {
      if (call.call == fake::Call::createFile) {
        record[call.handle] = call.name == "C:\\a.txt" ? 0 : 1;
      } else if (call.call == fake::Call::readFile) {
        reads[record.at(call.handle)].push_back(call.result);
      }
    }
    ASSERT_EQ(reads[0], reads[1]) << "shift " << shift;
  }
  if (c.inlineTaken) {
    EXPECT_TRUE(lineAtOnce) << "the line-at-once step was never taken";
    EXPECT_TRUE(skippedInline) << "no line was passed over inline";
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ShiftTest, ::testing::ValuesIn(shiftCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The line-at-once step on one line, in the middle of a buffer-full: what it takes, with the
// values the full rules give, and what it must leave to them.
struct LineCase {
  const char* name;
  std::string line;
  bool taken;
};

const LineCase lineCases[] = {
    {"Plain", "12 34\n", true},
    {"Signs", "-12 +34\n", true},
    {"Limits", "-2147483648 2147483647\n", true},
    {"JustOutOfRangeBelow", "-2147483649 1\n", false},
    {"JustOutOfRangeAbove", "1 2147483648\n", false},
    {"SixteenDigitsWithLeadingZeros", "0000002147483647 -0000000000001\n", true},
    {"SeventeenDigits", "00000000000000001 2\n", false},
    {"SeventeenDigitsSecond", "1 -00000000000000002\n", false},
    // A first number with a "-" counts it among its run's bytes: 17 of them for 16 digits, which
    // the step still takes, 18 for 17 digits, which it leaves to the rules; and a second number
    // whose digits behind its "-" run past the 32 bytes the step classes.
    {"SixteenDigitsBehindTheFirstSign", "-0000002147483648 7\n", true},
    {"SixteenDigitsBehindTheFirstSignPastTheLimit", "-0000002147483649 7\n", false},
    {"SeventeenDigitsBehindTheFirstSign", "-00000000000000001 2\n", false},
    {"SecondRunBehindItsSignPastThe32", "-000000000000001 -000000000000002\n", false},
    {"TabsAndRunsOfBlanks", "\t 7 \t\t -8  \t\r\n", true},
    {"TextBehindTheSecond", "7 8 and more text\n", true},
    {"SecondOnTheNextLine", "7\n8\n", true},
    {"LoneCarriageReturn", "7 8\r9 10\n", true},
    {"BareSign", "- 8\n", false},
    {"BareSignSecond", "8 -\n", false},
    {"TwoSigns", "--7 8\n", false},
    {"SignBehindDigits", "7- 8\n", false},
    {"PlusSigns", "+7 +8\n", true},
    {"SignedZeros", "+0\t-0 text\n", true},
    {"PlusSixteenDigits", "+0000002147483647 -05\n", true},
    {"PlusJustOutOfRange", "+2147483648 1\n", false},
    {"BarePlus", "+ 8\n", false},
    {"BarePlusSecond", "8 +\n", false},
    {"PlusAndMinus", "+-7 8\n", false},
    {"MinusAndPlusSecond", "7 -+8\n", false},
    {"SignInsideTheSecond", "7 8-9\n", false},
    {"SignInFrontOfText", "7 8 -x\n", true},
    {"Radix", "$1F 8\n", false},
    {"LetterInTheNumber", "7 8x\n", false},
    {"CtrlZBehindTheFirst", "7\x1a 8\n", false},
    {"CtrlZBehindTheSecond", "7 8\x1a\n", false},
    {"CtrlZOnTheRestOfTheLine", "7 8 x\x1a\n", false},
    {"ByteAbove127", "7 8\xff\n", false},
    {"NoLineEndWithin32Bytes", "7 8                                      x\n", true},
    // The line end at each side of the 32 bytes the step classes first, of the 16 behind them,
    // and past those.
    {"LineEndAtTheLastOfThe32", "-1234567 +7654321 note 12345678\n", true},
    {"LineEndRightBehindThe32", "-1234567 +7654321 note 123456789\n", true},
    {"CarriageReturnRightBehindThe32", "-1234567 +7654321 note 123456789\r\n", true},
    {"LineEndWithinThe16Behind", "1 2 a note that ends at 40 bytes, now\r\n", true},
    {"LineEndAtTheLastOfThe48", "1 2 a note of which byte 47 is the line end....\n", true},
    {"LineEndRightBehindThe48", "1 2 a note of which byte 48 is the line end.....\n", true},
    {"CtrlZBehindThe32", "1 2 a note with a 26 behind byte 32 \x1a\n", false},
    {"LoneCarriageReturnBehindThe32", "1 2 a note with a lone CR behind 32 \r9 10\n", true},
    // Text behind the second number that looks like numbers, signs or line ends.
    {"DigitsAndSignsBehindTheSecond", "7 8 12 -34 +\t-\n", true},
    {"SignAloneBehindTheSecond", "7 -8 -\r\n", true},
    {"LoneCarriageReturnBehindText", "7 8 text\r9 10\n", true},
    {"CtrlZRightBehindTheSecond", "7 8\x1a 9\n", false},
    {"CtrlZAmongTheLeadingBlanks", " \x1a 7 8\n", false},
    {"CtrlZBetweenTheNumbers",
     "7 \x1a"
     "8\n",
     false},
    // Blanks that are control bytes: below 10 and above 26 in one class with blanks and tabs,
    // 11 to 25 with the line ends.
    {"ControlBytesAsBlanks",
     "\x01\x1f"
     "7\x09\x00\x1b-8\x1f\x02\n",
     true},
    {"VerticalTabBetweenTheNumbers", "7\x0b+8\n", true},
    {"FormFeedBehindTheSecond", "7 8\x0c text\r\n", true},
    {"ControlByteBehindTheSecondBeforeTheLineEnd", "7 8 \x19\x0e\n", true},
    {"CarriageReturnAmongTheLeadingBlanks", "\r 7 8\n", true},
    // Leading zeros: values below 10^8 whose runs are longer than eight digits, and values at
    // and past the limits.
    {"LeadingZerosBelowTenToTheEighth", "00000099999999 -000000000000001\n", true},
    {"FirstAtTenToTheEighth", "0000000100000000 -5\n", true},
    {"SecondAtTenToTheEighth", "+5 -000100000000\n", true},
    {"LimitsWithLeadingZeros", "-0002147483648\t+0002147483647 x\n", true},
    {"PastTheLimitWithLeadingZeros", "00002147483648 1\n", false},
    {"PastTheLimitBelowWithLeadingZeros", "1 -00002147483649\n", false},
    {"SeventeenDigitsOfZeros", "1 00000000000000000\n", false},
    {"SixteenZerosSigned", "+0000000000000000 -0\n", true},
    {"LetterInFrontOfTheLastEightDigits", "1 00000x0012345678\n", false},
    {"LetterInTheLastEightDigits", "000000001234x678 1\n", false},
    // Numbers of nine digits, whose signs go into the factors that join their halves, in each
    // pair of signs, and beside numbers of other lengths.
    {"NineDigitsNoSigns", "999999999 100000000\n", true},
    {"NineDigitsFirstNegative", "-999999999 123456789\n", true},
    {"NineDigitsSecondNegative", "100000000 -999999999\n", true},
    {"NineDigitsBothNegative", "-999999999 -000000001\n", true},
    {"EightAndNineDigitsBothNegative", "-99999999 -900000009\n", true},
    {"OneAndNineDigitsBothNegative", "-7 -123456789\n", true},
    {"NineZerosBothNegative", "-000000000 -0\n", true},
    // Lines of another shape, for the general step, whose signs go into the weights that join the
    // groups of digits: each pair of signs, with eight significant digits behind leading zeros,
    // signed zeros, and the 32-bit limits with zeros in front, which it converts out of line.
    {"OtherShapeNoSignsEightDigitsWithZeros", "\t00012345678 00087654321 x\n", true},
    {"OtherShapeFirstNegativeWithZeros", " -00099999999\t+1\n", true},
    {"OtherShapeSecondNegativeWithZeros", " +99999999  -00012345678 note\n", true},
    {"OtherShapeBothNegativeWithZeros", "\t-00087654321 -0000001\r\n", true},
    {"OtherShapeSignedZerosWithZeros", " -000 +00000000 x\n", true},
    {"OtherShapeSixteenDigitsWithMinus", "\t-0000000012345678 5\n", true},
    {"OtherShapeSeventeenDigitsWithPlus", " +00000000000000001 2\n", false},
    {"OtherShapeBothAtTheLowerLimitWithZeros", " -0002147483648 -0002147483648\n", true},
    {"OtherShapeUpperLimitWithZerosBesideEight", "\t+0002147483647 -87654321 x\n", true},
    {"OtherShapePastTheUpperLimitWithZeros", " +0002147483648 1\n", false},
    {"OtherShapePastTheLowerLimitWithZeros", "\t1 -0002147483649\n", false},
    // Numbers of ten digits or more, each tested against the limit of its own sign, beside
    // numbers of nine digits or fewer, which need no test.
    {"BothAtTheUpperLimit", "2147483647 2147483647\n", true},
    {"BothAtTheLowerLimit", "-2147483648 -2147483648\n", true},
    {"FirstPastTheUpperLimitBesideTheLowerLimit", "2147483648 -2147483648\n", false},
    {"SecondPastTheLowerLimitBesideTheLowerLimit", "-2147483648 -2147483649\n", false},
    {"TenDigitsBesideThree", "123 -2147483648\n", true},
    {"ThreeBesideTenDigitsPastTheLimit", "-123 -2147483649\n", false},
    {"NineDigitsBesideTenDigits", "-999999999 2147483647\n", true},
    {"TenDigitsPastTheLimitBesideNine", "-2147483649 999999999\n", false},
    {"TenDigitsThatWrapToASmallValue", "4294967297 1\n", false},
    {"SecondTenDigitsThatWrapToZero", "1 -4294967296\n", false},
    {"SixteenNines", "9999999999999999 -9999999999999999\n", false},
};

class LineTest : public TextFileTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineTest, TakesWhatTheRulesReadTheSame) {
  const LineCase& c = GetParam();
  const std::string bytes = std::string(40, ' ') + "\n" + c.line + "0 0\n" + std::string(60, ' ');
  TextFile other;
  OpenWith(file, bytes, "C:\\a.txt");
  OpenWith(other, bytes, "C:\\b.txt");
  ReadLineEnd(file);
  ReadLineEndByRules(other);
  std::int32_t fast[2] = {-1, -1};
  SplitToken split{};
  ASSERT_EQ(segment::ReadIntegerPairLine(file, fast[0], fast[1], split) == PairLineStep::done,
            c.taken);
  if (!c.taken) {
    EXPECT_EQ(fast[0], -1) << "a step that declines leaves the targets as they were";
    EXPECT_EQ(file.bufferPos, 41);
    return;
  }
  std::int32_t rules[2];
  ReadIntegerByRules(other, rules[0]);
  ReadIntegerByRules(other, rules[1]);
  ReadLineEndByRules(other);
  EXPECT_EQ(pendingIoResult, 0);
  EXPECT_EQ(fast[0], rules[0]);
  EXPECT_EQ(fast[1], rules[1]);
  EXPECT_EQ(file.bufferPos, other.bufferPos);
}

INSTANTIATE_TEST_SUITE_P(Lines, LineTest, ::testing::ValuesIn(lineCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The line-at-once step and the line skip change nothing when they decline: a pending failure,
// or a record not open for reading. On an empty buffer the line step makes the refill that the
// first ReadInteger makes, and reads the line from it.
TEST_F(ReadingTest, LineStepsDeclineWithoutTouchingTheRecord) {
  const std::string lines = "12 34\n56 78\n9 10\n11 12\n13 14\n15 16\n17 18\n19 20\n";
  OpenWith(file, lines);
  std::int32_t first = -1;
  std::int32_t second = -1;
  SplitToken split{};
  ASSERT_EQ(segment::ReadIntegerPairLine(file, first, second, split), PairLineStep::done);
  EXPECT_EQ(first, 12);
  EXPECT_EQ(second, 34);
  EXPECT_EQ(ReadResults(), std::vector<std::uint32_t>{static_cast<std::uint32_t>(lines.size())});
  ASSERT_EQ(segment::ReadIntegerPairLine(file, first, second, split), PairLineStep::done);
  EXPECT_EQ(first, 56);
  EXPECT_EQ(second, 78);
  const std::int32_t position = file.bufferPos;
  pendingIoResult = invalidNumber;
  EXPECT_EQ(segment::ReadIntegerPairLine(file, first, second, split), PairLineStep::fromFirst);
  EXPECT_EQ(SkipLines(file, 3), 0);
  EXPECT_EQ(file.bufferPos, position);
  EXPECT_EQ(first, 56);
  pendingIoResult = 0;
  CloseText(file);
  EXPECT_EQ(segment::ReadIntegerPairLine(file, first, second, split), PairLineStep::fromFirst);
  EXPECT_EQ(SkipLines(file, 3), 0);
  EXPECT_EQ(ReadResults().size(), 1u);
}

// The bytes of the buffer past bufferEnd are left over and mean nothing, the stop byte right at
// bufferEnd aside. This refill fills them with a chosen pattern, so that a step that looked at
// them would see a line feed, a blank, a CR, a 26 or a digit there, right behind the stop byte
// or a byte further on.
std::string stalePattern = "x";

void FillBufferWithStaleBytesBehind(TextFile& file) {
  FillBuffer(file);
  // Behind the stop byte that the refill stores right after the valid bytes.
  for (std::size_t i = static_cast<std::size_t>(file.bufferEnd) + 1; i < sizeof file.buffer; ++i) {
    file.buffer[i] = static_cast<std::uint8_t>(stalePattern[i % stalePattern.size()]);
  }
}

struct StepOutcome {
  std::int32_t value;
  std::uint16_t pending;
  std::int32_t bufferPos;
  std::int32_t bufferEnd;
  bool operator==(const StepOutcome&) const = default;
};

// Whatever the stale bytes are, every step gives the same target, pending number and position,
// and the system sees the same reads. Each text is read at every distance from the end of the
// last buffer-full (0 to 299 blanks in front); "I" reads a number, "L" a line end, "P" a segment
// line and "K" four skipped lines, each as the body takes them (the line-at-once step and the
// line skip first), and the last steps of each row are past the end of the file.
struct StaleCase {
  const char* name;
  std::string text;
  std::string steps;
};

const StaleCase staleCases[] = {
    {"LongLinesAndNumbers",
     "7 abcdefghijklmnopqrstu\n12 34 5678901234\r\nxyzxyzxyzxyz 99\r42 abcdefghijklmnopqrstuvwxyz"
     "\n1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30\r\n"
     "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz\r8 12345\r\n",
     "ILIILIIIL" + std::string(30, 'I') + "LLIIL" + "LI"},
    {"LineWithoutEndAtTheEnd", "1\n2 abcdefghijklmnopqrstuvwxyz", "ILIL" + std::string("LI")},
    {"LongLineWithoutEndAtTheEnd", "1\n2 abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz",
     "ILIL" + std::string("LI")},
    {"PairLinesToTheEnd", "3\n-12 34\n5 -6\n+77 88\n1234567 -7654321\n9 10\n56 78",
     "IL" + std::string("PPPPPP") + "LI"},
    {"PairLineEndedByABlank", "2\n1 2\n3 4\n-5 6\n  12345678 87654321 ",
     "IL" + std::string("PPPP") + "LI"},
    {"SecondNumberOnTheLastLine", "2\n1 2\n3 4\n-5 6\n-123456 654321\n7\n8",
     "IL" + std::string("PPPPP") + "LI"},
    {"SkippedLinesAndPairs",
     "5\nline one\nline two\r\nthree\n4\n7 8\n9 -10\nfive and more text than the window holds\n"
     "six\r\nseven\neight\n11 12",
     "IL" + std::string("KPPKP") + "LI"},
    {"NumberAtTheEnd", "5 6\r\n77 12345", "IILII" + std::string("LI")},
    {"LongNumberAtTheEnd", "5\n1234567890", "ILI" + std::string("LI")},
    {"CarriageReturnAtTheEnd", "3 abcdefghijklmnopq\r", "IL" + std::string("LI")},
    {"LoneCarriageReturnsAtTheEnd", "3\n1 2\r\n3 4\r5 6\r", "IL" + std::string("PPIIL") + "LI"},
};

class StaleBytesTest : public TextFileTest, public ::testing::WithParamInterface<StaleCase> {};

TEST_P(StaleBytesTest, StaleBytesPastTheBufferEndChangeNothing) {
  const std::string& steps = GetParam().steps;
  for (int shift = 0; shift < 300; ++shift) {
    const std::string bytes = std::string(static_cast<std::size_t>(shift), ' ') + GetParam().text;
    std::vector<StepOutcome> first;
    std::vector<std::uint32_t> firstReads;
    for (const char* stale :
         {"x", "\n", " ", "\r", "\x1a", "7", "xy\n", "xy ", "xy\r", "xy\x1a", "xy7", "ab\n\n"}) {
      fake::Reset();
      stalePattern = stale;
      OpenWith(file, bytes);
      file.inOutHandler = FillBufferWithStaleBytesBehind;
      std::vector<StepOutcome> outcomes;
      for (const char step : steps) {
        std::int32_t value = -1;
        std::int32_t second = -1;
        if (step == 'I') {
          ReadInteger(file, value);
        } else if (step == 'L') {
          ReadLineEnd(file);
        } else if (step == 'P') {
          segment::ReadLine(file, value, second);
        } else {
          segment::SkipLines(file, 4);
        }
        outcomes.push_back({value, pendingIoResult, file.bufferPos, file.bufferEnd});
        outcomes.push_back({second, pendingIoResult, file.bufferPos, file.bufferEnd});
        pendingIoResult = 0;
      }
      if (first.empty()) {
        first = outcomes;
        firstReads = ReadResults();
        continue;
      }
      for (std::size_t step = 0; step < outcomes.size(); ++step) {
        ASSERT_EQ(outcomes[step], first[step]) << "stale bytes " << ::testing::PrintToString(stale)
                                               << ", shift " << shift << ", step " << step / 2;
      }
      ASSERT_EQ(ReadResults(), firstReads)
          << "stale bytes " << ::testing::PrintToString(stale) << ", shift " << shift;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, StaleBytesTest, ::testing::ValuesIn(staleCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
