// Only POSIX code for 64-bit ARM: the registers of a faulting thread in the context its signal
// handler receives, and the redirection of the thread to another function. The frame pointer is
// x29; a frame record holds the caller's frame pointer and then the return address, the same
// shape as the saved links on x86-64.
#include "platform/posix/posix.h"

namespace os::posix {

namespace {

constexpr int framePointer = 29;
constexpr int linkRegister = 30;

}  // namespace

FaultingRegisters ReadFaultingRegisters(const ucontext_t& context) {
  const mcontext_t& registers = context.uc_mcontext;
  return FaultingRegisters{static_cast<std::uintptr_t>(registers.pc),
                           static_cast<std::uintptr_t>(registers.sp),
                           static_cast<std::uintptr_t>(registers.regs[framePointer])};
}

void ResumeIn(ucontext_t& context, void (*resumeAt)(std::uintptr_t), std::uintptr_t argument,
              std::uintptr_t top) {
  // A call leaves its return address in the link register: here 0.
  mcontext_t& registers = context.uc_mcontext;
  registers.sp = top;
  registers.pc = reinterpret_cast<std::uintptr_t>(resumeAt);
  registers.regs[0] = argument;
  registers.regs[linkRegister] = 0;
}

}  // namespace os::posix
