// Only Win32 code for 32-bit x86: the body's caller, which registers the handler that hands
// exceptions to the fault filter, and the registers of a faulting thread. Frames are found
// through the chain of saved frame pointers (platform/frame_chain.cpp), so the frame of the
// function running at the fault is its frame pointer, EBP.
#include "platform/windows/windows.h"

namespace os {

void CallWithEmptyCallerLink(void (*body)()) {
  // The handler's registration record on the stack, linked in front of the thread's chain of
  // handlers; the body never returns, so it stays registered. Then, with the frame-pointer
  // register cleared, the body saves 0 as its caller link.
  asm volatile(
      "push %1\n\t"
      "push %%fs:0\n\t"
      "mov %%esp, %%fs:0\n\t"
      "and $-16, %%esp\n\t"
      "xor %%ebp, %%ebp\n\t"
      "call *%0\n\t"
      "ud2"
      :
      : "r"(body), "r"(windows::dunmarBodyExceptionHandler)
      : "memory");
  __builtin_unreachable();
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
