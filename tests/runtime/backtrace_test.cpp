// The back-trace walk over synthetic chains of frames, each frame two words: the caller link and
// the return address. Written into a record on the fake standard output.
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/runtime.h"
#include "tests/fake/fake_platform.h"

namespace {

class BackTraceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::Reset();
    pendingIoResult = 0;
    std::memset(frames, 0, sizeof frames);
  }

  // Frame i lies at frames[2 * i]; each links to the next one up and returns to 0x1000 + i.
  std::uintptr_t Frame(int i) { return reinterpret_cast<std::uintptr_t>(&frames[2 * i]); }
  void Link(int i, std::uintptr_t caller, std::uintptr_t returnAddress) {
    frames[2 * i] = caller;
    frames[2 * i + 1] = returnAddress;
  }
  void Chain(int length) {
    for (int i = 0; i < length; ++i) {
      Link(i, i + 1 < length ? Frame(i + 1) : 0, 0x1000 + static_cast<std::uintptr_t>(i));
    }
  }

  std::string Walk(std::uintptr_t start, bool toDevice) {
    fake::SetStdCharDevice(fake::stdOutput, toDevice);
    TextFile output;
    AttachStandardFile(output, TextMode::Writing, fake::stdOutput);
    WriteBackTrace(output, start);
    FlushBuffer(output);
    return fake::StdBytes(fake::stdOutput);
  }

  static std::string Lines(std::initializer_list<std::uint32_t> addresses) {
    std::string text;
    for (const std::uint32_t address : addresses) {
      char line[16];
      std::snprintf(line, sizeof line, "  $%08X\r\n", address);
      text += line;
    }
    return text;
  }

  std::uintptr_t frames[2 * 400];
};

TEST_F(BackTraceTest, WalksUpToTheEmptyLink) {
  Chain(3);
  EXPECT_EQ(Walk(Frame(0), false), Lines({0x1000, 0x1001, 0x1002}));
}

TEST_F(BackTraceTest, FrameZeroGivesNoLine) {
  EXPECT_EQ(Walk(0, false), "");
}

TEST_F(BackTraceTest, ZeroReturnAddressStopsWithoutALine) {
  Chain(5);
  frames[2 * 2 + 1] = 0;
  EXPECT_EQ(Walk(Frame(0), false), Lines({0x1000, 0x1001}));
}

TEST_F(BackTraceTest, LoopAndDownwardLinkStopAfterTheirFrame) {
  Chain(5);
  Link(1, Frame(1), 0x1001);  // links to itself
  EXPECT_EQ(Walk(Frame(0), false), Lines({0x1000, 0x1001}));
  fake::Reset();
  Chain(5);
  Link(2, Frame(0), 0x1002);  // links below itself
  EXPECT_EQ(Walk(Frame(0), false), Lines({0x1000, 0x1001, 0x1002}));
}

// A misaligned link that lies above is followed like any other: its two words are read where
// they stand, here from the halves of the words of frames 2 and 3, set up so that they read as
// the return address 0x1234 and an empty caller link.
TEST_F(BackTraceTest, MisalignedLinkIsReadWhereItStands) {
  constexpr std::size_t halfWord = sizeof(std::uintptr_t) / 2;
  Chain(6);
  Link(1, Frame(2) + halfWord, 0x1001);
  frames[4] = 0;
  frames[5] = std::uintptr_t{0x1234} << (8 * halfWord);
  frames[6] = 0;
  EXPECT_EQ(Walk(Frame(0), false), Lines({0x1000, 0x1001, 0x1234}));
}

TEST_F(BackTraceTest, DeepChainStopsAfter9LinesOnADeviceAnd257Otherwise) {
  Chain(400);
  EXPECT_EQ(Walk(Frame(0), true).size(), 9u * 13);
  fake::Reset();
  EXPECT_EQ(Walk(Frame(0), false).size(), 257u * 13);
}

TEST_F(BackTraceTest, NothingIsWrittenWhileANumberIsPending) {
  Chain(3);
  pendingIoResult = 101;
  EXPECT_EQ(Walk(Frame(0), false), "");
}

}  // namespace
