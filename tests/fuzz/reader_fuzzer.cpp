// Fuzz target: a file of arbitrary bytes, served by the fake platform, read with a sequence of
// operations chosen by the first bytes of the input, against the byte-by-byte model. After
// every operation the read position, the target and the pending number must agree with the
// model, and the rules' own promises must hold: the position only moves forward until the file
// is opened again, the target is 0 whenever 106 is left, and the end of the file and a 26 never
// leave a failure (only 106 can be left here).
//
// Besides the single operations, the steps the program's body takes on segment lines: a line of
// two numbers (the line-at-once step, across the refill that splits a line too, then the steps
// it leaves, one by one), a run of 1 to 16 such lines as the body reads a pass's other segments,
// and a skip of 1 to 16 lines (the line skip of all but one, then a line end, as often as
// needed), each stopping where the body's check would stop.
//
// Input: one byte giving the number of operations (up to 63, in its low six bits; its next bit
// makes the reads short ones), one byte per operation, then the file's contents.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/fake/fake_platform.h"
#include "tests/fuzz/reference.h"
#include "tests/support/segment_line.h"
#include "textfile/textfile.h"

namespace {

constexpr const char* fileName = "C:\\fuzz.in";

// The bytes of the file that reading has passed: those the reads since the last open brought
// in, less the ones still waiting in the buffer.
std::size_t ConsumedBytes(const TextFile& file) {
  std::size_t delivered = 0;
  for (const fake::CallRecord& call : fake::Calls()) {
    if (call.call == fake::Call::createFile) {
      delivered = 0;
    } else if (call.call == fake::Call::readFile) {
      delivered += call.result;
    }
  }
  return delivered - static_cast<std::size_t>(file.bufferEnd - file.bufferPos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const std::size_t operations = std::min<std::size_t>(data[0] & 63, size - 1);
  const std::uint8_t* script = data + 1;
  reference::Reader model;
  model.contents.assign(reinterpret_cast<const char*>(script + operations), size - 1 - operations);

  fake::Reset();
  pendingIoResult = 0;
  stdInputHandle = fake::stdInput;
  stdOutputHandle = fake::stdOutput;
  stdErrorHandle = fake::stdError;
  fake::PutFile(fileName, model.contents);
  if ((data[0] & 64) != 0) {
    // Short reads in the middle of the file, as from a pipe: 1 to 256 bytes each.
    std::vector<std::uint32_t> limits;
    for (std::uint32_t read = 0; read < 64; ++read) {
      limits.push_back(1 + (read * 37 + data[0]) % 256);
    }
    fake::LimitReads(limits);
  }
  static TextFile file;
  AssignText(file, fileName);
  ResetText(file);
  FUZZ_CHECK(pendingIoResult == 0);

  for (std::size_t i = 0; i < operations; ++i) {
    const std::size_t before = ConsumedBytes(file);
    bool reopened = false;
    switch (script[i] & 15) {
      case 0:
      case 1:
      case 2: {
        std::int32_t target = -1;
        ReadInteger(file, target);
        FUZZ_CHECK(target == model.ReadInteger());
        FUZZ_CHECK(pendingIoResult != 106 || target == 0);
        break;
      }
      case 3:
      case 4:
        ReadLineEnd(file);
        model.ReadLineEnd();
        break;
      case 5:
        ResetText(file);
        model.Reset();
        reopened = true;
        break;
      case 6:
        ReadEnd(file);
        break;
      case 7:
        pendingIoResult = 0;  // what the check after an operation does before the next one
        model.pending = 0;
        break;
      case 10: {
        // 1 to 16 lines as the body reads the other segments of a pass.
        const std::int64_t count = 1 + (script[i] >> 4);
        segment::Lines lines;
        const int failed = segment::ReadLines(file, count, lines);
        int modelFailed = 0;
        segment::Lines modelLines;
        for (std::int64_t line = 0; line < count && modelFailed == 0; ++line) {
          const std::int32_t modelFirst = model.ReadInteger();
          if (model.pending != 0) {
            modelFailed = 1;
            break;
          }
          const std::int32_t modelSecond = model.ReadInteger();
          if (model.pending != 0) {
            modelFailed = 3;
            break;
          }
          model.ReadLineEnd();
          modelLines.emplace_back(modelFirst, modelSecond);
        }
        FUZZ_CHECK(failed == modelFailed);
        FUZZ_CHECK(lines == modelLines);
        break;
      }
      case 8:
      case 9: {
        std::int32_t first = -1;
        std::int32_t second = -1;
        PairLineStep taken;
        const int failed = segment::ReadLine(file, first, second, &taken);
        int modelFailed = 0;
        const std::int32_t modelFirst = model.ReadInteger();
        std::int32_t modelSecond = -1;
        if (model.pending != 0) {
          modelFailed = 1;
        } else {
          modelSecond = model.ReadInteger();
          if (model.pending != 0) {
            modelFailed = 3;
          } else {
            model.ReadLineEnd();
          }
        }
        FUZZ_CHECK(failed == modelFailed);
        FUZZ_CHECK(first == modelFirst && second == modelSecond);
        FUZZ_CHECK(taken != PairLineStep::done || failed == 0);
        break;
      }
      default: {
        const std::int64_t lines = 1 + (script[i] >> 4);
        segment::SkipLines(file, lines);
        for (std::int64_t line = 0; line < lines; ++line) {
          model.ReadLineEnd();
        }
        break;
      }
    }
    FUZZ_CHECK(pendingIoResult == model.pending);
    FUZZ_CHECK(pendingIoResult == 0 || pendingIoResult == 106);
    FUZZ_CHECK(file.mode == TextMode::Reading);
    const std::size_t after = ConsumedBytes(file);
    FUZZ_CHECK(after == model.position);
    FUZZ_CHECK(reopened || after >= before);
  }
  if (pendingIoResult == 0) {
    CloseText(file);
    FUZZ_CHECK(pendingIoResult == 0);
    FUZZ_CHECK(fake::OpenHandles().empty());
  }
  return 0;
}
