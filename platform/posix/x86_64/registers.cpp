// Only POSIX code for x86-64: the registers of a faulting thread in the context its signal
// handler receives, and the redirection of the thread to another function.
#include "platform/posix/posix.h"

namespace os::posix {

FaultingRegisters ReadFaultingRegisters(const ucontext_t& context) {
  const greg_t* registers = context.uc_mcontext.gregs;
  return FaultingRegisters{static_cast<std::uintptr_t>(registers[REG_RIP]),
                           static_cast<std::uintptr_t>(registers[REG_RSP]),
                           static_cast<std::uintptr_t>(registers[REG_RBP])};
}

void ResumeIn(ucontext_t& context, void (*resumeAt)(std::uintptr_t), std::uintptr_t argument,
              std::uintptr_t top) {
  // A call leaves its return address on the stack: here 0, just below `top`.
  top -= sizeof(std::uintptr_t);
  *reinterpret_cast<std::uintptr_t*>(top) = 0;
  greg_t* registers = context.uc_mcontext.gregs;
  registers[REG_RSP] = static_cast<greg_t>(top);
  registers[REG_RIP] = static_cast<greg_t>(reinterpret_cast<std::uintptr_t>(resumeAt));
  registers[REG_RDI] = static_cast<greg_t>(argument);
}

}  // namespace os::posix
