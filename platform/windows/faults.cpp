// Only Win32 code for x86-64: the unhandled-exception filter, which hands each fault to the
// fault filter and redirects the faulting thread as it answers.
#include "platform/windows/windows.h"

namespace os {

namespace {

FaultFilter filter = nullptr;

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* pointers) {
  if (filter == nullptr) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  CONTEXT& registers = *pointers->ContextRecord;
  FaultRecord record{pointers->ExceptionRecord->ExceptionCode};
  std::uintptr_t frame = 0;
  if (windows::FrameOf(registers, frame)) {
    windows::KeepRegisters(registers, frame);
  }
  ThreadContext thread{static_cast<std::uintptr_t>(registers.Rip), frame, nullptr, 0};
  if (filter(record, thread) == FaultAnswer::decline) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  pointers->ExceptionRecord->ExceptionCode = record.exceptionCode;
  if (thread.resumeAt != nullptr) {
    // Resume in the redirection as if it had been called, with a return address of 0 and its
    // home space, below the frames of the fault; after a stack overflow that is the stack kept
    // back at start.
    std::uintptr_t top = (static_cast<std::uintptr_t>(registers.Rsp) - 256) & ~std::uintptr_t{15};
    top -= 40;
    *reinterpret_cast<std::uintptr_t*>(top) = 0;
    registers.Rsp = top;
    registers.Rip = reinterpret_cast<std::uintptr_t>(thread.resumeAt);
    registers.Rcx = thread.argument;
  }
  return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

// The handler of the body's caller (see frames.cpp): an exception that the body leaves
// unhandled goes to the fault filter from here, before the handlers of the start-up code around
// the process entry can take it. When the filter declines, or none is registered, the process
// ends at once with the exception code, as a thread whose exception nothing handles does, and
// without the system's error dialog or debugger.
extern "C" EXCEPTION_DISPOSITION dunmarBodyExceptionHandler(EXCEPTION_RECORD* record, void*,
                                                            CONTEXT* context, void*) {
  if ((record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) != 0) {
    return ExceptionContinueSearch;
  }
  EXCEPTION_POINTERS pointers{record, context};
  if (OnUnhandledException(&pointers) == EXCEPTION_CONTINUE_EXECUTION) {
    return ExceptionContinueExecution;
  }
  TerminateProcess(GetCurrentProcess(), record->ExceptionCode);
  return ExceptionContinueSearch;
}

void SetUnhandledExceptionFilter(FaultFilter newFilter) {
  filter = newFilter;
  ::SetUnhandledExceptionFilter(newFilter != nullptr ? OnUnhandledException : nullptr);
}

}  // namespace os
