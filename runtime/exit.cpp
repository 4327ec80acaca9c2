// Run-time errors and the exit sequence.
#include "runtime/internal.h"
#include "runtime/runtime.h"

std::uint16_t errorNumber = 0;
std::uintptr_t errorAddress = 0;
std::uintptr_t errorFrame = 0;
std::uint32_t exitCode = 0;

namespace {

bool exitStarted = false;

// A flush does nothing while a number is pending.
void FlushStandardFile(TextFile& file) {
  if (pendingIoResult == 0 && file.inOutHandler != nullptr) {
    file.inOutHandler(file);
  }
}

// The program's own files are neither flushed nor closed: bytes still in their buffers are
// lost, and the operating system closes their handles.
[[noreturn]] void ExitSequence() {
  exitStarted = true;
  FinaliseModules();
  if (errorAddress != 0) {
    WriteReport();
  }
  FlushStandardFile(consoleOutput);
  FlushStandardFile(errorOutput);
  FlushStandardFile(reportOutput);
  FlushStandardFile(standardError);
  os::SetUnhandledExceptionFilter(nullptr);
  os::ExitProcess(exitCode);
}

}  // namespace

void RunError(std::uint16_t number, std::uintptr_t address, std::uintptr_t frame) {
  errorNumber = number;
  errorAddress = address;
  errorFrame = frame;
  if (BackTraceGuardActive()) {
    ContinueAtBackTraceGuard();
  }
  if (exitStarted) {
    // A fault inside the exit sequence itself: the report is written at most once, and the
    // process ends with the code of the first error.
    os::ExitProcess(exitCode);
  }
  exitCode = errorNumber & 0xFF;
  ExitSequence();
}

void EndProgram() {
  ExitSequence();
}
