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

void SetUnhandledExceptionFilter(FaultFilter newFilter) {
  filter = newFilter;
  ::SetUnhandledExceptionFilter(newFilter != nullptr ? OnUnhandledException : nullptr);
}

}  // namespace os
