// Only generic x86 code, for either word size: the chain of frame pointers, through which the
// Linux program and the 32-bit Windows program find their frames. Every function of the program
// keeps its frame pointer, which points at the saved link to its caller's frame, with the
// return address just above it.
#include "platform/platform.h"

namespace os {

std::uintptr_t FrameOfCaller() {
  const auto own = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  return ReadFrame(ReadFrame(own).callerFrame).callerFrame;
}

__attribute__((no_sanitize("address", "undefined"))) FrameLinks ReadFrame(std::uintptr_t frame) {
  const volatile std::uintptr_t* links = reinterpret_cast<const volatile std::uintptr_t*>(frame);
  return FrameLinks{links[1], links[0]};
}

}  // namespace os
