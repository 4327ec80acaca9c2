// Only Win32 code: the unhandled-exception filter, which hands each fault to the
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
  ThreadContext thread = windows::FaultingThread(registers);
  if (filter(record, thread) == FaultAnswer::decline) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  pointers->ExceptionRecord->ExceptionCode = record.exceptionCode;
  if (thread.resumeAt != nullptr) {
    windows::ResumeIn(registers, thread.resumeAt, thread.argument);
  }
  return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

// When the filter declines, or none is registered, the process ends at once with the exception
// code, as a thread whose exception nothing handles does, and without the system's error dialog
// or debugger.
EXCEPTION_DISPOSITION windows::dunmarBodyExceptionHandler(EXCEPTION_RECORD* record, void*,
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
