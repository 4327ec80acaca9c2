// Only generic POSIX code for x86-64: the chain of frame pointers. Every function of the program
// keeps its frame pointer, which points at the saved link to its caller's frame, with the
// return address just above it.
#include "platform/platform.h"

namespace os {

void CallWithEmptyCallerLink(void (*body)()) {
  // With the frame-pointer register cleared, the body saves 0 as its caller link.
  asm volatile(
      "and $-16, %%rsp\n\t"
      "xor %%ebp, %%ebp\n\t"
      "call *%0\n\t"
      "ud2"
      :
      : "r"(body)
      : "memory");
  __builtin_unreachable();
}

std::uintptr_t FrameOfCaller() {
  const auto own = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  return ReadFrame(ReadFrame(own).callerFrame).callerFrame;
}

__attribute__((no_sanitize("address", "undefined"))) FrameLinks ReadFrame(std::uintptr_t frame) {
  const volatile std::uintptr_t* links = reinterpret_cast<const volatile std::uintptr_t*>(frame);
  return FrameLinks{links[1], links[0]};
}

}  // namespace os
