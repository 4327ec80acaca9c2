// Fuzz target: a file of arbitrary bytes, served by the fake platform, read with a sequence of
// operations chosen by the first bytes of the input, against the byte-by-byte model. After
// every operation the read position, the target and the pending number must agree with the
// model, and the rules' own promises must hold: the position only moves forward until the file
// is opened again, the target is 0 whenever 106 is left, and the end of the file and a 26 never
// leave a failure (only 106 can be left here).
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
    switch (script[i] & 7) {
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
      default:
        pendingIoResult = 0;  // what the check after an operation does before the next one
        model.pending = 0;
        break;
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
