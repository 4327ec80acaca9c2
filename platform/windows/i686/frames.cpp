// Only Win32 code for 32-bit x86: the chain of frame pointers, and the registers of a faulting
// thread. Every function of the program keeps its frame pointer (EBP), which points at the saved
// link to its caller's frame, with the return address just above it.
#include "platform/windows/windows.h"

namespace os {

void CallWithEmptyCallerLink(void (*body)()) {
  // With the frame-pointer register cleared, the body saves 0 as its caller link.
  asm volatile(
      "and $-16, %%esp\n\t"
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

FrameLinks ReadFrame(std::uintptr_t frame) {
  const volatile std::uintptr_t* links = reinterpret_cast<const volatile std::uintptr_t*>(frame);
  return FrameLinks{links[1], links[0]};
}

namespace windows {

ThreadContext FaultingThread(const CONTEXT& registers) {
  return ThreadContext{registers.Eip, registers.Ebp, nullptr, 0};
}

void ResumeIn(CONTEXT& registers, void (*resumeAt)(std::uintptr_t), std::uintptr_t argument) {
  // The argument on the stack with the return address of 0 below it, as a call leaves them,
  // 256 bytes below the stack pointer of the fault; after a stack overflow that is the stack
  // kept back at start.
  auto* top = reinterpret_cast<std::uintptr_t*>((registers.Esp - 256) & ~DWORD{15});
  top[0] = argument;
  top[-1] = 0;
  registers.Esp = reinterpret_cast<std::uintptr_t>(top - 1);
  registers.Eip = reinterpret_cast<std::uintptr_t>(resumeAt);
}

}  // namespace windows

}  // namespace os
