// The run-time error report: "Runtime error N at $AAAAAAAA", the address again, one line per
// frame walked, and an empty line, each ended by the file's CR LF. Every piece goes through the
// 256-byte buffer of reportOutput, so a report to a file or pipe reaches the operating system in
// one write at exit, and one to a console in one write per line.
#include <csetjmp>

#include "runtime/internal.h"
#include "runtime/runtime.h"

namespace {

std::jmp_buf guard;
volatile bool guardActive = false;

void WritePiece(TextFile& output, const char* piece) {
  ShortText text;
  text.length = 0;
  while (piece[text.length] != '\0') {
    text.bytes[text.length] = static_cast<std::uint8_t>(piece[text.length]);
    ++text.length;
  }
  WriteString(output, text, 0);
}

// An address as 8 upper-case hexadecimal digits: the low 32 bits of its link-time address.
void WriteAddress(TextFile& output, std::uintptr_t address) {
  static constexpr char digitTable[] = "0123456789ABCDEF";
  const auto value = static_cast<std::uint32_t>(os::LinkTimeAddress(address));
  ShortText text;
  text.length = 8;
  for (int i = 0; i < 8; ++i) {
    text.bytes[i] = static_cast<std::uint8_t>(digitTable[(value >> (28 - 4 * i)) & 0xF]);
  }
  WriteString(output, text, 0);
}

void WriteAddressLine(TextFile& output, std::uintptr_t address) {
  WritePiece(output, "  $");
  WriteAddress(output, address);
  WriteLineEnd(output);
}

// At most 9 lines to a character device and 257 otherwise; the walk stops at a zero return
// address, an empty caller link, and the first frame that does not lie above the one before.
void WalkFrames(TextFile& output, std::uintptr_t frame, bool isDevice) {
  int count = 0;
  std::uintptr_t current = frame;
  std::uintptr_t previous = current - 1;  // so the first frame is visited unless it is 0
  while (current > previous) {
    const os::FrameLinks links = current == 0 ? os::FrameLinks{0, 0} : os::ReadFrame(current);
    if (links.returnAddress == 0) {
      return;
    }
    WriteAddressLine(output, links.returnAddress);
    if (links.callerFrame == 0) {
      return;
    }
    ++count;
    if ((count > 8 && isDevice) || count > 256) {
      return;
    }
    previous = current;
    current = links.callerFrame;
  }
}

}  // namespace

bool BackTraceGuardActive() {
  return guardActive;
}

void ContinueAtBackTraceGuard() {
  std::longjmp(guard, 1);
}

void WriteBackTrace(TextFile& output, std::uintptr_t frame) {
  const bool isDevice = IsCharDevice(output.handle);
  // A fault while a frame is read comes back here through RunError: the walk ends without a
  // line for the bad frame.
  guardActive = true;
  if (setjmp(guard) == 0) {
    WalkFrames(output, frame, isDevice);
  }
  guardActive = false;
}

void WriteReport() {
  ShortText number;
  FormatDecimal(errorNumber, -1, number, 255);
  WritePiece(reportOutput, "Runtime error ");
  WriteString(reportOutput, number, 0);
  WritePiece(reportOutput, " at $");
  WriteAddress(reportOutput, errorAddress);
  WriteLineEnd(reportOutput);
  WriteAddressLine(reportOutput, errorAddress);
  WriteBackTrace(reportOutput, errorFrame);
  WriteLineEnd(reportOutput);
}
