// Start-up: three modules in a fixed order, and the standard text files.
#include <iterator>

#include "runtime/internal.h"
#include "runtime/runtime.h"

TextFile consoleInput;
TextFile consoleOutput;
TextFile errorOutput;
TextFile reportOutput;
TextFile standardError;

namespace {

void SystemSetUp() {
  stdInputHandle = os::GetStdHandle(os::stdInputHandleId);
  stdOutputHandle = os::GetStdHandle(os::stdOutputHandleId);
  stdErrorHandle = os::GetStdHandle(os::stdErrorHandleId);
  AttachStandardFile(consoleInput, TextMode::Reading, stdInputHandle);
  AttachStandardFile(consoleOutput, TextMode::Writing, stdOutputHandle);
  AttachStandardFile(errorOutput, TextMode::Writing, stdErrorHandle);
  AttachStandardFile(reportOutput, TextMode::Writing, stdOutputHandle);
  AttachStandardFile(standardError, TextMode::Writing, stdErrorHandle);
  pendingIoResult = 0;
}

// The program has no resource texts, so there is nothing to release.
void ReleaseResourceTexts() {}

// The console driver's handlers: its open asks nothing of the operating system and cannot fail,
// and it never closes the console.
void CloseConsoleDevice(TextFile&) {}

void OpenConsoleDevice(TextFile& file) {
  file.closeHandler = CloseConsoleDevice;
  if (file.mode == TextMode::Writing) {
    file.inOutHandler = FlushBuffer;
    file.flushHandler = FlushBuffer;
  } else {
    file.inOutHandler = FillBuffer;
  }
}

// Console input and output are bound afresh to the console driver and given the standard
// handles again.
void ConsoleDeviceSetUp() {
  AssignText(consoleOutput, "");
  consoleOutput.openHandler = OpenConsoleDevice;
  RewriteText(consoleOutput);
  CheckIo();
  AssignText(consoleInput, "");
  consoleInput.openHandler = OpenConsoleDevice;
  ResetText(consoleInput);
  CheckIo();
  consoleOutput.handle = os::GetStdHandle(os::stdOutputHandleId);
  consoleInput.handle = os::GetStdHandle(os::stdInputHandleId);
}

struct Module {
  void (*startUp)();
  void (*finalise)();
};

constexpr Module modules[] = {
    {SystemSetUp, nullptr},
    {nullptr, ReleaseResourceTexts},
    {ConsoleDeviceSetUp, nullptr},
};

}  // namespace

// How many modules have completed their start-up; the exit sequence finalises them backwards.
int completedModules = 0;

void StartProgram() {
  for (int number = 1; number <= static_cast<int>(std::size(modules)); ++number) {
    if (modules[number - 1].startUp != nullptr) {
      modules[number - 1].startUp();
    }
    completedModules = number;
  }
}

void FinaliseModules() {
  while (completedModules > 0) {
    --completedModules;
    if (modules[completedModules].finalise != nullptr) {
      modules[completedModules].finalise();
    }
  }
}

void AttachStandardFile(TextFile& file, TextMode mode, Handle handle) {
  AssignText(file, "");
  file.handle = handle;
  file.mode = mode;
  file.closeHandler = ReleaseTextHandle;
  if (mode == TextMode::Reading) {
    file.inOutHandler = FillBuffer;
    return;
  }
  file.inOutHandler = FlushBuffer;
  if (IsCharDevice(handle)) {
    file.flushHandler = FlushBuffer;
  }
}
