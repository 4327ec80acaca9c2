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

// One step of the platform's unwinder: from a function's registers to its caller's, just after
// the call returned. False when the code address belongs to no function this program knows.
bool UnwindOneFrame(CONTEXT& context);

// The frame of the function whose registers `context` holds, in the form ReadFrame takes: the
// place just below its return address.
bool FrameOf(CONTEXT context, std::uintptr_t& frame);

// Keeps the registers of the function whose frame is `frame`, for the next ReadFrame of it.
void KeepRegisters(const CONTEXT& context, std::uintptr_t frame);

}  // namespace os::windows
