// Decimal text and buffered output: widths, pieces of exactly 256 bytes, statement ends, and
// failed or short writes.
#include "tests/textfile/fixture.h"

namespace {

// Exercises two layers of text output: decimal formatting into a ShortText, which needs no file,
// and writes through a file's 256-byte buffer. The buffer tests open a file, write pieces, and
// then compare bufferPos, the bytes still waiting, with WriteSizes, the size of each write handed
// to the fake system. A disk file hands bytes over when more text meets a full buffer, on a flush
// or at the close; a console does so at each statement end as well. pendingIoResult is shared by
// all these calls: a failed write sets it, and while it is nonzero further writes add nothing.
struct DecimalCase {
  std::int32_t value;
  std::int32_t width;
  const char* text;
};

class FormatDecimalTest : public ::testing::TestWithParam<DecimalCase> {};

TEST_P(FormatDecimalTest, MakesTheText) {
  ShortText text{};
  FormatDecimal(GetParam().value, GetParam().width, text, 255);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.bytes), text.length), GetParam().text);
}

// The lowest value is written as a subtraction because 2147483648 does not fit a 32-bit int. Used
// as a width, it must act like any other width below the text's length and add no blanks: 7 stays
// "7".
INSTANTIATE_TEST_SUITE_P(Values, FormatDecimalTest,
                         ::testing::Values(DecimalCase{0, -1, "0"}, DecimalCase{-1, -1, "-1"},
                                           DecimalCase{12, -1, "12"},
                                           DecimalCase{2147483647, -1, "2147483647"},
                                           DecimalCase{-2147483647 - 1, -1, "-2147483648"},
                                           DecimalCase{5, 3, "  5"}, DecimalCase{-12, 3, "-12"},
                                           DecimalCase{123, 2, "123"},
                                           DecimalCase{7, -2147483647 - 1, "7"},
                                           DecimalCase{1000000000, 0, "1000000000"}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

// Padding comes first and the cut second, so it is the digits that get lost. Width 1000 puts 998
// blanks before "42", and the first 255 bytes are all blanks. Width 12 gives 10 blanks and "42",
// and a maximum of 11 leaves only the "4".
TEST(FormatDecimalLimitTest, PaddedTextKeepsItsFirstMaximumLengthBytes) {
  ShortText text{};
  FormatDecimal(42, 1000, text, 255);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.bytes), text.length),
            std::string(255, ' '))
      << "the digits lie beyond the first 255 bytes";
  FormatDecimal(42, 12, text, 11);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.bytes), text.length),
            std::string(10, ' ') + "4");
}

class WritingTest : public TextFileTest {
 protected:
  // ASSERT_EQ compiles only in a function that returns void, so this helper must keep that return
  // type.
  void OpenForWriting() {
    AssignText(file, "C:\\out");
    RewriteText(file);
    ASSERT_EQ(pendingIoResult, 0);
  }
};

TEST_F(WritingTest, WidthPutsBlanksBeforeTheText) {
  OpenForWriting();
  // Width 5 less 2 characters gives three blanks; the widths 2, -3 and 0 below add none, so nine
  // bytes wait in the buffer.
  WriteString(file, Text("42"), 5);
  WriteString(file, Text("123"), 2);
  WriteString(file, Text("7"), -3);
  WriteString(file, Text(""), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(file.buffer), file.bufferPos), "   421237");
  EXPECT_TRUE(WriteSizes().empty());
}

TEST_F(WritingTest, ResultTextWaitsUntilTheCloseAndGoesOutInOneWrite) {
  OpenForWriting();
  WriteString(file, Text("2147483647"), 0);
  WriteEnd(file);
  EXPECT_TRUE(WriteSizes().empty()) << "WriteEnd on a disk file does nothing";
  CloseText(file);
  EXPECT_EQ(pendingIoResult, 0);
  EXPECT_EQ(WriteSizes(), (std::vector<std::uint32_t>{10}));
  EXPECT_EQ(fake::FileBytes("C:\\out"), "2147483647");
  EXPECT_TRUE(fake::OpenHandles().empty());
}

TEST_F(WritingTest, TextThatExactlyFillsTheBufferWaits) {
  OpenForWriting();
  WriteString(file, Text(std::string(255, 'a')), 0);
  EXPECT_TRUE(WriteSizes().empty());
  // This byte is number 256: a full buffer is not yet handed over. Only the next byte, which finds
  // no room, causes the write and then stands alone in the emptied buffer.
  WriteString(file, Text("b"), 0);
  EXPECT_EQ(file.bufferPos, 256);
  EXPECT_TRUE(WriteSizes().empty());
  WriteString(file, Text("c"), 0);
  EXPECT_EQ(WriteSizes(), (std::vector<std::uint32_t>{256}));
  EXPECT_EQ(file.bufferPos, 1);
}

TEST_F(WritingTest, OverflowingTextFillsTheBufferHandsItOverAndContinues) {
  OpenForWriting();
  WriteString(file, Text(std::string(250, 'a')), 0);
  // After 250 bytes there is room for six: "012345" completes the first write of 256, and "6789X"
  // makes up the five bytes that wait for the close.
  WriteString(file, Text("0123456789X"), 0);
  EXPECT_EQ(WriteSizes(), (std::vector<std::uint32_t>{256}));
  EXPECT_EQ(file.bufferPos, 5);
  CloseText(file);
  EXPECT_EQ(WriteSizes(), (std::vector<std::uint32_t>{256, 5}));
  EXPECT_EQ(fake::FileBytes("C:\\out"), std::string(250, 'a') + "0123456789X");
}

TEST_F(WritingTest, OneWritePerStarted256Bytes) {
  for (const int total : {0, 1, 256, 257, 1000}) {
    // Clears what the previous round recorded, so that the count of writes and the file's bytes
    // belong to this total alone.
    fake::Reset();
    OpenForWriting();
    for (int i = 0; i < total; ++i) {
      WriteString(file, Text("x"), 0);
    }
    CloseText(file);
    // Rounds up: 0 bytes need no write, 1 and 256 need one, 257 needs two and 1000 needs four. An
    // empty file is therefore closed without any write.
    EXPECT_EQ(WriteSizes().size(), static_cast<std::size_t>((total + 255) / 256)) << total;
    EXPECT_EQ(fake::FileBytes("C:\\out").size(), static_cast<std::size_t>(total));
  }
}

TEST_F(WritingTest, LineEndIsCrLfAndWaitsOnADiskFile) {
  OpenForWriting();
  WriteString(file, Text("1"), 0);
  WriteLineEnd(file);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(file.buffer), file.bufferPos), "1\r\n");
  EXPECT_TRUE(WriteSizes().empty());
}

TEST_F(WritingTest, BlanksWiderThanTheBufferGoOutInPieces) {
  OpenForWriting();
  // 600 is 256 + 256 + 88, and the last 88 blanks stay in the buffer.
  WriteBlanks(file, 600);
  EXPECT_EQ(WriteSizes(), (std::vector<std::uint32_t>{256, 256}));
  EXPECT_EQ(file.bufferPos, 88);
}

TEST_F(WritingTest, ConsoleGetsEachStatementWhenItEnds) {
  AssignText(file, "");
  RewriteText(file);
  WriteString(file, Text("ab"), 0);
  EXPECT_TRUE(WriteSizes().empty());
  WriteEnd(file);
  EXPECT_EQ(WriteSizes(), (std::vector<std::uint32_t>{2}));
  // The line end is buffered behind the "c" and goes out with it, so the second write has three
  // bytes: "c", CR and LF.
  WriteString(file, Text("c"), 0);
  WriteLineEnd(file);
  EXPECT_EQ(WriteSizes(), (std::vector<std::uint32_t>{2, 3}));
  EXPECT_EQ(fake::StdBytes(fake::stdOutput), "abc\r\n");
}

TEST_F(WritingTest, StandardOutputThatIsAPipeWaitsLikeADiskFile) {
  fake::SetStdCharDevice(fake::stdOutput, false);
  AssignText(file, "");
  RewriteText(file);
  // Without a flush handler a statement end sends nothing; the four bytes of "ab" and CR LF go out
  // only when FlushText is called.
  EXPECT_EQ(file.flushHandler, nullptr);
  WriteString(file, Text("ab"), 0);
  WriteLineEnd(file);
  EXPECT_TRUE(WriteSizes().empty());
  FlushText(file);
  EXPECT_EQ(WriteSizes(), (std::vector<std::uint32_t>{4}));
}

// A failed or short write leaves 101 and drops the bytes; a close goes on and completes.
struct FailedWriteCase {
  const char* name;
  std::int64_t acceptBytes;  // -1: the write fails
  std::uint32_t error;
  const char* fileAfter;
};

class FailedWriteTest : public WritingTest,
                        public ::testing::WithParamInterface<FailedWriteCase> {};

TEST_P(FailedWriteTest, CloseLeaves101AndCompletes) {
  OpenForWriting();
  // Five bytes do not fill the buffer, so the write that fails or falls short is the one made by
  // the close.
  WriteString(file, Text("12345"), 0);
  fake::Script({fake::Target::writeFile, 1, false, GetParam().error, GetParam().acceptBytes});
  CloseText(file);
  EXPECT_EQ(pendingIoResult, writeFailed);
  EXPECT_EQ(file.mode, TextMode::Closed);
  EXPECT_EQ(file.handle, invalidHandle);
  EXPECT_EQ(file.bufferPos, 0);
  EXPECT_TRUE(fake::OpenHandles().empty());
  EXPECT_EQ(fake::FileBytes("C:\\out"), GetParam().fileAfter);
}

// The last two cases report no error at all: taking 3 or 0 of the 5 bytes must by itself count as
// a failure, and what was taken stays in the file.
INSTANTIATE_TEST_SUITE_P(Writes, FailedWriteTest,
                         ::testing::Values(FailedWriteCase{"DiskFull", -1, os::errorDiskFull, ""},
                                           FailedWriteCase{"AccessDenied", -1, 5, ""},
                                           FailedWriteCase{"ShortWrite", 3, 0, "123"},
                                           FailedWriteCase{"NothingTaken", 0, 0, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WritingTest, TextBeingCopiedGoesOnIntoTheEmptiedBufferAfterAFailedHandOver) {
  OpenForWriting();
  WriteString(file, Text(std::string(250, 'a')), 0);
  fake::Script({fake::Target::writeFile, 1, false, os::errorDiskFull});
  // Six bytes, "012345", fill the buffer, and the failed write drops them with the 250 before. The
  // copy does not stop there: the remaining "6789" lands at the start of the buffer.
  WriteString(file, Text("0123456789"), 0);
  EXPECT_EQ(pendingIoResult, writeFailed);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(file.buffer), file.bufferPos), "6789");
}

TEST_F(WritingTest, WriteWhileANumberIsPendingWritesNothing) {
  OpenForWriting();
  pendingIoResult = 2;
  // With width 3 there would be two blanks before the "x"; bufferPos 0 shows that neither padding
  // nor text nor line end was stored, and the earlier 2 is kept.
  WriteString(file, Text("x"), 3);
  WriteLineEnd(file);
  FlushText(file);
  EXPECT_EQ(file.bufferPos, 0);
  EXPECT_EQ(pendingIoResult, 2);
}

}  // namespace
