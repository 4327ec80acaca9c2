// Private to platform/windows/, and the only file of the project that includes the Windows
// headers.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "platform/platform.h"

namespace os::windows {

// Handles cross the platform layer as 32-bit values: Windows keeps the significant bits of a
// kernel handle in its low 32 bits, and sign extension brings INVALID_HANDLE_VALUE back.
inline HANDLE ToNative(Handle handle) {
  return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(static_cast<std::int32_t>(handle)));
}
inline Handle FromNative(HANDLE handle) {
  return static_cast<Handle>(reinterpret_cast<std::uintptr_t>(handle));
}

// The handler that the body's caller registers (platform/windows/<processor>/): an exception
// that the body leaves unhandled goes to the fault filter from there, before the handlers of the
// start-up code around the process entry can take it.
extern "C" EXCEPTION_DISPOSITION dunmarBodyExceptionHandler(EXCEPTION_RECORD* record, void*,
                                                            CONTEXT* context, void*);

// The registers of a faulting thread, which depend on the processor
// (platform/windows/<processor>/): the faulting instruction and the frame of the function
// running at the fault.
ThreadContext FaultingThread(const CONTEXT& registers);

// Makes the thread resume in `resumeAt` as if it had been called with `argument` and a return
// address of 0, on the stack below the frames of the fault, which stay as they were.
void ResumeIn(CONTEXT& registers, void (*resumeAt)(std::uintptr_t), std::uintptr_t argument);

}  // namespace os::windows
