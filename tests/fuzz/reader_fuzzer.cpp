// Fuzz target: a file of arbitrary bytes, served by the fake platform, read with a sequence of
// operations chosen by the first bytes of the input, against the byte-by-byte model. After
// every operation the read position, the target and the pending number must agree with the
// model, and the rules' own promises must hold: the position only moves forward until the file
// is opened again, the target is 0 whenever 106 is left, and the end of the file and a 26 never
// leave a failure (only 106 can be left here).
//
// Besides the single operations, the two steps the program's body takes on segment lines: a
// line of two numbers (the line-at-once step, or, when it declines, which it must do without
// touching the record or reading, the four steps one by one) and a skip of 1 to 16 lines (the
// inline skip of all but one, then a line end, as often as needed). The inline steps must never
// read, and must leave nothing pending.
//
// Input: one byte giving the number of operations (up to 63), one byte per operation, then the
// file's contents.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/fake/fake_platform.h"
#include "tests/fuzz/reference.h"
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

std::size_t ReadCount() {
  return fake::CallsOf(fake::Call::readFile).size();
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
      case 8:
      case 9:
      case 10: {
        std::int32_t first = -1;
        std::int32_t second = -1;
        const std::size_t reads = ReadCount();
        const std::int32_t position = file.bufferPos;
        if (ReadIntegerPairLine(file, first, second)) {
          FUZZ_CHECK(first == model.ReadInteger());
          FUZZ_CHECK(second == model.ReadInteger());
          model.ReadLineEnd();
          FUZZ_CHECK(model.pending == 0);
        } else {
          FUZZ_CHECK(first == -1 && second == -1 && file.bufferPos == position);
          FUZZ_CHECK(ReadCount() == reads);
          ReadInteger(file, first);
          FUZZ_CHECK(first == model.ReadInteger());
          ReadEnd(file);
          ReadInteger(file, second);
          FUZZ_CHECK(second == model.ReadInteger());
          ReadLineEnd(file);
          model.ReadLineEnd();
        }
        break;
      }
      default: {
        const std::int64_t lines = 1 + (script[i] >> 4);
        for (std::int64_t skipped = 0; skipped < lines; ++skipped) {
          const std::size_t reads = ReadCount();
          const std::uint16_t pending = pendingIoResult;
          const std::int64_t passed = SkipLinesInBuffer(file, lines - skipped - 1);
          FUZZ_CHECK(passed >= 0 && passed <= lines - skipped - 1);
          FUZZ_CHECK(ReadCount() == reads && pendingIoResult == pending);
          for (std::int64_t line = 0; line < passed; ++line) {
            model.ReadLineEnd();
          }
          FUZZ_CHECK(ConsumedBytes(file) == model.position);
          skipped += passed;
          ReadLineEnd(file);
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
