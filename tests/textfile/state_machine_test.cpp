// The record's states, its handler slots, the open arguments, the pending-result rules and the
// translation of operating-system error codes.
#include <cstddef>

#include "tests/textfile/fixture.h"

namespace {

using StateMachineTest = TextFileTest;

// Pins the memory layout of TextFile, so a field that is added, resized or moved shows up here.
// Fixed-size neighbours are checked by exact offset. Around the pointer fields only the order is
// checked, because pointer size and padding depend on the target.
TEST(TextFileLayoutTest, FieldsStandInTheirOrderWithTheirSizes) {
  EXPECT_EQ(offsetof(TextFile, handle), 0u);
  EXPECT_EQ(offsetof(TextFile, mode), 4u);
  EXPECT_EQ(offsetof(TextFile, bufferSize), 8u);
  EXPECT_LT(offsetof(TextFile, bufferEnd), offsetof(TextFile, bufferRef));
  EXPECT_LT(offsetof(TextFile, closeHandler), offsetof(TextFile, userData));
  // Each exact step is the size of the field before it: 32 bytes of userData, 256 of name, 4 of
  // lineEnd, then 64 of frontRoom before the buffer.
  EXPECT_EQ(offsetof(TextFile, name), offsetof(TextFile, userData) + 32);
  EXPECT_EQ(offsetof(TextFile, lineEnd), offsetof(TextFile, name) + 256);
  // The buffer has room of its own in front of it and behind it, in the same storage.
  EXPECT_EQ(offsetof(TextFile, frontRoom), offsetof(TextFile, lineEnd) + 4);
  EXPECT_EQ(offsetof(TextFile, buffer), offsetof(TextFile, frontRoom) + 64);
  EXPECT_EQ(sizeof(TextFile::buffer), 256u);
  EXPECT_EQ(offsetof(TextFile, backRoom), offsetof(TextFile, buffer) + 256);
}

TEST_F(StateMachineTest, AssignTextBindsWithCrLfAndTheOpenHandlerOnly) {
  // Filling the record with a nonzero pattern first means that each value checked below must have
  // been set by AssignText and cannot be a leftover zero.
  std::memset(&file, 0x5A, sizeof file);
  pendingIoResult = 2;  // binding looks at nothing pending
  AssignText(file, "C:\\a\\b.txt");
  EXPECT_EQ(file.mode, TextMode::Closed);
  EXPECT_EQ(file.handle, invalidHandle);
  EXPECT_EQ(file.bufferSize, 256);
  EXPECT_EQ(file.bufferRef, file.buffer);
  EXPECT_EQ(file.openHandler, &OpenTextHandle);
  EXPECT_EQ(file.inOutHandler, nullptr);
  EXPECT_EQ(file.flushHandler, nullptr);
  EXPECT_EQ(file.closeHandler, nullptr);
  EXPECT_STREQ(file.name, "C:\\a\\b.txt");
  // The first byte counts the line-end bytes that follow it: 2, then 13 and 10.
  EXPECT_EQ(file.lineEnd[0], 2);
  EXPECT_EQ(file.lineEnd[1], 13);
  EXPECT_EQ(file.lineEnd[2], 10);
  // The last of the 32 bytes held 0x5A before the call, so a 0 here shows that the clearing
  // reaches the end of userData.
  EXPECT_EQ(file.userData[31], 0);
  EXPECT_EQ(pendingIoResult, 2);
}

TEST_F(StateMachineTest, AssignTextKeeps255BytesOfALongerName) {
  // The name field has 256 bytes, so 255 of these 300 characters fit and the last byte is left for
  // the terminating zero that strlen needs.
  const std::string name(300, 'n');
  AssignText(file, name.c_str());
  EXPECT_EQ(std::strlen(file.name), 255u);
}

TEST_F(StateMachineTest, OpenForReadingAsksForTheGivenArguments) {
  OpenWith(file, "1", "C:\\work\\in.txt");
  const auto opens = fake::CallsOf(fake::Call::createFile);
  ASSERT_EQ(opens.size(), 1u);
  EXPECT_EQ(opens[0].access, os::genericRead);
  // Share mode 0 keeps the file from being opened a second time while this handle is open;
  // DirectoryAndFileInUseAreRefused relies on the same rule.
  EXPECT_EQ(opens[0].shareMode, 0u);
  EXPECT_TRUE(opens[0].inheritable);
  EXPECT_FALSE(opens[0].hasSecurityDescriptor);
  EXPECT_EQ(opens[0].disposition, os::openExisting);
  EXPECT_EQ(opens[0].attributes, os::fileAttributeNormal);
  EXPECT_EQ(file.mode, TextMode::Reading);
  EXPECT_EQ(file.inOutHandler, &FillBuffer);
  EXPECT_EQ(file.flushHandler, nullptr);
  EXPECT_EQ(file.closeHandler, &ReleaseTextHandle);
}

TEST_F(StateMachineTest, OpenForWritingCreatesAndEmptiesAtTheOpen) {
  fake::PutFile("C:\\out.txt", "old content");
  AssignText(file, "C:\\out.txt");
  RewriteText(file);
  ASSERT_EQ(pendingIoResult, 0);
  // Checked before anything is written or closed, so the old content can only have gone at the
  // open itself, through the createAlways disposition.
  EXPECT_EQ(fake::FileBytes("C:\\out.txt"), "");
  const auto opens = fake::CallsOf(fake::Call::createFile);
  ASSERT_EQ(opens.size(), 1u);
  EXPECT_EQ(opens[0].access, os::genericWrite);
  EXPECT_EQ(opens[0].shareMode, 0u);
  EXPECT_TRUE(opens[0].inheritable);
  EXPECT_EQ(opens[0].disposition, os::createAlways);
  EXPECT_EQ(file.mode, TextMode::Writing);
  EXPECT_EQ(file.inOutHandler, &FlushBuffer);
  EXPECT_EQ(file.flushHandler, nullptr) << "a disk file has no flush handler";
}

TEST_F(StateMachineTest, SlashesBecomeBackslashesInTheRecordsName) {
  // The file is stored under its backslash name and opened through the slash form. The record's
  // name is compared only after ResetText, so the test does not pin whether binding or opening
  // turns the slashes.
  fake::PutFile("C:\\work\\E\\x.in", "3");
  AssignText(file, "C:/work/E/x.in");
  ResetText(file);
  EXPECT_EQ(pendingIoResult, 0);
  EXPECT_STREQ(file.name, "C:\\work\\E\\x.in");
  // Two slashes side by side: the search for the next goes on right behind each one turned.
  CloseText(file);
  fake::PutFile("C:\\\\work\\E\\y.in", "3");
  AssignText(file, "C://work/E/y.in");
  ResetText(file);
  EXPECT_EQ(pendingIoResult, 0);
  EXPECT_STREQ(file.name, "C:\\\\work\\E\\y.in");
}

TEST_F(StateMachineTest, EmptyNameOpensOnTheStandardHandlesAndNeverClosesThem) {
  fake::SetStdInput("21\n");
  AssignText(file, "");
  ResetText(file);
  EXPECT_EQ(file.handle, fake::stdInput);
  std::int32_t value = 0;
  ReadInteger(file, value);
  EXPECT_EQ(value, 21);
  CloseText(file);
  // Closing leaves the standard handle in the record, unlike a disk file, whose handle becomes
  // invalidHandle in CloseTwiceGives103.
  EXPECT_EQ(file.handle, fake::stdInput);

  TextFile out{};
  AssignText(out, "");
  RewriteText(out);
  EXPECT_EQ(out.handle, fake::stdOutput);
  EXPECT_EQ(out.flushHandler, &FlushBuffer) << "standard output is a console here";
  WriteString(out, Text("hi"), 0);
  WriteEnd(out);
  // The bytes have arrived although the record is still open and its buffer far from full:
  // WriteEnd called the flush handler.
  EXPECT_EQ(fake::StdBytes(fake::stdOutput), "hi");
  CloseText(out);
  EXPECT_TRUE(fake::CallsOf(fake::Call::createFile).empty());
  EXPECT_TRUE(fake::CallsOf(fake::Call::closeHandle).empty());
  EXPECT_EQ(pendingIoResult, 0);
}

// Only the empty name stands for a standard handle: a name of one byte is a file like any other.
TEST_F(StateMachineTest, OneByteNameOpensAFile) {
  // Standard input offers 9 and the file offers 5, so the value read below tells which of the two
  // the record was opened on.
  fake::SetStdInput("9\n");
  fake::PutFile("a", "5\n");
  AssignText(file, "a");
  ResetText(file);
  EXPECT_NE(file.handle, fake::stdInput);
  std::int32_t value = 0;
  ReadInteger(file, value);
  EXPECT_EQ(value, 5);

  TextFile out{};
  AssignText(out, "b");
  RewriteText(out);
  EXPECT_NE(out.handle, fake::stdOutput);
  WriteString(out, Text("7"), 0);
  CloseText(out);
  EXPECT_EQ(fake::FileBytes("b"), "7");
  EXPECT_EQ(fake::StdBytes(fake::stdOutput), "");
  EXPECT_EQ(pendingIoResult, 0);
}

TEST_F(StateMachineTest, CharacterDeviceHandlesAreNeverClosed) {
  OsClose(fake::stdOutput);
  EXPECT_TRUE(fake::CallsOf(fake::Call::closeHandle).empty());
}

TEST_F(StateMachineTest, NeverBoundRecordGives102OnOpenAnd103Otherwise) {
  ResetText(file);
  EXPECT_EQ(pendingIoResult, fileNotAssigned);
  // The result is cleared by hand between steps. While a number is pending the next operation does
  // nothing, and the check after it would only see the old number.
  pendingIoResult = 0;
  RewriteText(file);
  EXPECT_EQ(pendingIoResult, fileNotAssigned);
  pendingIoResult = 0;
  CloseText(file);
  EXPECT_EQ(pendingIoResult, fileNotOpen);
  EXPECT_EQ(static_cast<std::uint32_t>(file.mode), 0u);
  // All three refusals come from the record's state alone, before the operating system is asked
  // for anything.
  EXPECT_TRUE(fake::Calls().empty());
}

TEST_F(StateMachineTest, CloseTwiceGives103) {
  OpenWith(file, "1");
  CloseText(file);
  EXPECT_EQ(pendingIoResult, 0);
  EXPECT_EQ(file.mode, TextMode::Closed);
  EXPECT_EQ(file.handle, invalidHandle);
  // The first close set the mode to Closed, so the second is refused with 103 and does not try to
  // release the handle again.
  CloseText(file);
  EXPECT_EQ(pendingIoResult, fileNotOpen);
  EXPECT_TRUE(fake::OpenHandles().empty());
}

TEST_F(StateMachineTest, WrongDirectionAndClosedRecordsRefuseAndZeroTheTarget) {
  // Each row gives a record state and the result expected from the reading and the writing steps
  // in that state; 0 means the step is allowed.
  struct Case {
    const char* how;
    TextMode mode;
    std::uint16_t readResult;
    std::uint16_t writeResult;
  } cases[] = {{"closed", TextMode::Closed, fileNotOpen, fileNotOpen},
               {"writing", TextMode::Writing, fileNotOpenForInput, 0},
               {"reading", TextMode::Reading, 0, fileNotOpenForOutput}};
  for (const Case& c : cases) {
    // The record may still be open from the previous round. The fake system is emptied and
    // AssignText then binds the record afresh, so no state carries over between rows.
    fake::Reset();
    fake::PutFile("C:\\f", "77\n");
    AssignText(file, "C:\\f");
    // The closed row takes neither branch: its record is bound to a name but never opened.
    if (c.mode == TextMode::Reading) {
      ResetText(file);
    } else if (c.mode == TextMode::Writing) {
      RewriteText(file);
    }
    ASSERT_EQ(pendingIoResult, 0) << c.how;
    std::int32_t target = 5;
    ReadInteger(file, target);
    EXPECT_EQ(pendingIoResult, c.readResult) << c.how;
    // The target starts at 5 so that a refused read must visibly zero it. In the reading row the
    // read succeeds, and the zero check does not apply.
    if (c.readResult != 0) {
      EXPECT_EQ(target, 0) << c.how;
    }
    pendingIoResult = 0;
    ReadLineEnd(file);
    EXPECT_EQ(pendingIoResult, c.readResult) << c.how;
    pendingIoResult = 0;
    // Taken after the reading steps, which may move the position in the reading row, so that the
    // comparison below covers only the refused write.
    const std::int32_t before = file.bufferPos;
    WriteString(file, Text("x"), 0);
    EXPECT_EQ(pendingIoResult, c.writeResult) << c.how;
    if (c.writeResult != 0) {
      EXPECT_EQ(file.bufferPos, before) << c.how;
    }
    pendingIoResult = 0;
    WriteLineEnd(file);
    EXPECT_EQ(pendingIoResult, c.writeResult) << c.how;
    pendingIoResult = 0;
    // Flushing follows the writing rule: it is refused on a closed record and on one open for
    // reading.
    FlushText(file);
    EXPECT_EQ(pendingIoResult, c.writeResult) << c.how;
    pendingIoResult = 0;
  }
}

// A reading step on a record open for writing refuses with 104 and leaves the output waiting
// in the buffer exactly as it was: the close still hands over those bytes and no others.
TEST_F(StateMachineTest, ReadingStepsOnAWritingRecordLeaveTheWaitingBytes) {
  AssignText(file, "C:\\out.txt");
  RewriteText(file);
  // Eleven bytes with digits, blanks and both kinds of line end, so a reading step that scanned
  // the buffer by mistake would find something to consume. They fit in the 256-byte buffer, so
  // nothing is written before the close.
  const std::string waiting = "12 34\r\n5\n 6";
  WriteString(file, Text(waiting), 0);
  ASSERT_EQ(pendingIoResult, 0);
  // Checks the refusal and the untouched buffer after one step, then clears the result so that the
  // next step is not blocked by it.
  const auto expectUnchanged = [&](const char* step) {
    EXPECT_EQ(pendingIoResult, fileNotOpenForInput) << step;
    EXPECT_EQ(file.bufferPos, static_cast<std::int32_t>(waiting.size())) << step;
    EXPECT_EQ(file.bufferEnd, 0) << step;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.buffer), waiting.size()), waiting)
        << step;
    pendingIoResult = 0;
  };
  std::int32_t target = 9;
  ReadInteger(file, target);
  EXPECT_EQ(target, 0);
  expectUnchanged("ReadInteger");
  ReadLineEnd(file);
  expectUnchanged("ReadLineEnd");
  EXPECT_TRUE(fake::CallsOf(fake::Call::writeFile).empty());
  CloseText(file);
  EXPECT_EQ(pendingIoResult, 0);
  EXPECT_EQ(fake::FileBytes("C:\\out.txt"), waiting);
}

// A record written on a character device and then opened again for reading: the waiting output
// reaches the device at the close, and the reading record has no flush handler, so ReadEnd
// writes nothing.
TEST_F(StateMachineTest, ReopeningAConsoleRecordForReadingDropsItsFlushHandler) {
  fake::SetStdInput("31 32\n");
  AssignText(file, "");
  RewriteText(file);
  ASSERT_EQ(file.flushHandler, &FlushBuffer);
  WriteString(file, Text("ab"), 0);
  // The record is still open for writing here. ResetText closes it first, which sends the waiting
  // "ab" to standard output, and only then opens standard input.
  ResetText(file);
  EXPECT_EQ(pendingIoResult, 0);
  EXPECT_EQ(fake::StdBytes(fake::stdOutput), "ab");
  EXPECT_EQ(file.mode, TextMode::Reading);
  EXPECT_EQ(file.handle, fake::stdInput);
  EXPECT_EQ(file.inOutHandler, &FillBuffer);
  EXPECT_EQ(file.flushHandler, nullptr);
  std::int32_t value = 0;
  ReadInteger(file, value);
  EXPECT_EQ(value, 31);
  // Between the two reads the rest of the line, " 32", has to survive: ReadEnd finds no handler to
  // call, and the next ReadInteger goes on behind the 31.
  ReadEnd(file);
  ReadInteger(file, value);
  EXPECT_EQ(value, 32);
  EXPECT_EQ(pendingIoResult, 0);
  EXPECT_EQ(WriteSizes(), (std::vector<std::uint32_t>{2})) << "only the close wrote";

  RewriteText(file);  // and back to the console for writing: the flush handler returns
  EXPECT_EQ(file.flushHandler, &FlushBuffer);
}

TEST_F(StateMachineTest, MissingFileGives2AndLeavesTheRecordClosed) {
  OpenWith(file, "1");
  fake::Reset();  // the file is gone; the record still holds its handle
  // The record is still in Reading mode when it is reopened, so Closed and invalidHandle below
  // show that a failed open does not leave the earlier state behind.
  ResetText(file);
  EXPECT_EQ(pendingIoResult, 2);
  EXPECT_EQ(file.mode, TextMode::Closed);
  EXPECT_EQ(file.handle, invalidHandle);
}

// An open that returns 0 has failed as much as one that returns the invalid handle: the error
// it leaves is taken, and the 0 is never read from or closed.
TEST_F(StateMachineTest, OpenReturningHandleZeroFails) {
  for (const bool forWriting : {false, true}) {
    fake::Reset();
    pendingIoResult = 0;
    // The file exists, so the scripted failure is the only reason for the open to fail in either
    // direction.
    fake::PutFile("C:\\in.txt", "7\n");
    fake::Script({fake::Target::createFile, 1, false, os::errorAccessDenied, -1, 0});
    AssignText(file, "C:\\in.txt");
    if (forWriting) {
      RewriteText(file);
    } else {
      ResetText(file);
    }
    EXPECT_EQ(pendingIoResult, 5) << "for writing: " << forWriting;
    EXPECT_EQ(file.mode, TextMode::Closed);
    pendingIoResult = 0;
    // The failed open left the mode at Closed, so this close is refused with 103 and the 0 never
    // reaches closeHandle.
    CloseText(file);
    EXPECT_EQ(pendingIoResult, fileNotOpen);
    EXPECT_TRUE(fake::CallsOf(fake::Call::readFile).empty());
    EXPECT_TRUE(fake::CallsOf(fake::Call::writeFile).empty());
    EXPECT_TRUE(fake::CallsOf(fake::Call::closeHandle).empty());
  }
}

TEST_F(StateMachineTest, DirectoryAndFileInUseAreRefused) {
  fake::PutDirectory("C:\\dir");
  AssignText(file, "C:\\dir");
  ResetText(file);
  EXPECT_EQ(pendingIoResult, 5);
  // Without this the number 5 would still be pending and the open inside the next OpenWith would
  // do nothing.
  pendingIoResult = 0;

  // The first record keeps the file open with share mode 0, which makes the second open fail.
  OpenWith(file, "1", "C:\\busy");
  TextFile second{};
  AssignText(second, "C:\\busy");
  ResetText(second);
  EXPECT_EQ(pendingIoResult, 5) << "sharing violation 32 becomes 5";
  EXPECT_EQ(second.mode, TextMode::Closed);
}

// While a number is pending, nothing happens but: AssignText binds, ReadInteger zeroes its
// target, ReadEnd and WriteEnd call a flushHandler.
TEST_F(StateMachineTest, PendingNumberBlocksEveryOperationButTheExceptions) {
  OpenWith(file, "12 34\n");
  TextFile out{};
  AssignText(out, "");
  RewriteText(out);  // standard output, a console: it has a flush handler
  WriteString(out, Text("ab"), 0);
  // Both counts are taken after the setup, so the comparisons below see only what happens while
  // the number is pending.
  const std::size_t callsBefore = fake::Calls().size();
  const std::int32_t posBefore = file.bufferPos;

  pendingIoResult = 2;
  std::int32_t target = 9;
  ReadInteger(file, target);
  EXPECT_EQ(target, 0);
  ReadLineEnd(file);
  ReadEnd(file);
  ResetText(file);
  RewriteText(file);
  CloseText(file);
  WriteString(out, Text("cd"), 0);
  WriteLineEnd(out);
  FlushText(out);
  EXPECT_EQ(file.mode, TextMode::Reading);
  EXPECT_EQ(file.bufferPos, posBefore);
  // The position is still 2: "ab" waits in the buffer, "cd" and the line end were not added, and
  // FlushText did not send anything.
  EXPECT_EQ(out.bufferPos, 2);
  EXPECT_EQ(fake::Calls().size(), callsBefore) << "no operating-system call";

  WriteEnd(out);  // still calls the flush handler
  EXPECT_EQ(fake::StdBytes(fake::stdOutput), "ab");
  // The flush handler wrote its bytes without clearing or replacing the pending number.
  EXPECT_EQ(pendingIoResult, 2);

  // Binding works on a record that is still open and with a number pending; it puts the record
  // back to Closed under the new name.
  AssignText(file, "C:\\other");
  EXPECT_EQ(file.mode, TextMode::Closed);
  EXPECT_STREQ(file.name, "C:\\other");
}

// The code is 32 bits wide and the resulting number 16, so a large code cannot pass through whole.
struct OsErrorCase {
  std::uint32_t code;
  std::uint16_t number;
};

class MapOsErrorTest : public ::testing::TestWithParam<OsErrorCase> {};

TEST_P(MapOsErrorTest, TranslatesTheCode) {
  // This suite does not use the TextFileTest fixture, so the result is cleared here; otherwise the
  // row for code 0 could see a number left by an earlier test.
  pendingIoResult = 0;
  MapOsError(GetParam().code);
  EXPECT_EQ(pendingIoResult, GetParam().number);
}

// The rows show the kinds of translation. Codes 19, 29, 30 and 31 move up by 131, so 19 gives 150
// and 31 gives 162. Codes 32, 145 and 183 join 5 as access denied. The other small codes pass
// unchanged, and 0x12345 keeps only its low 16 bits, 0x2345. The lambda names each test by its
// decimal code, so a code listed twice would give a duplicate test name.
INSTANTIATE_TEST_SUITE_P(Codes, MapOsErrorTest,
                         ::testing::Values(OsErrorCase{0, 0}, OsErrorCase{2, 2}, OsErrorCase{3, 3},
                                           OsErrorCase{5, 5}, OsErrorCase{18, 18},
                                           OsErrorCase{19, 150}, OsErrorCase{29, 160},
                                           OsErrorCase{30, 161}, OsErrorCase{31, 162},
                                           OsErrorCase{32, 5}, OsErrorCase{33, 33},
                                           OsErrorCase{109, 109}, OsErrorCase{112, 112},
                                           OsErrorCase{145, 5}, OsErrorCase{183, 5},
                                           OsErrorCase{267, 267}, OsErrorCase{0x12345, 0x2345}),
                         [](const auto& info) { return "Code" + std::to_string(info.param.code); });

}  // namespace
