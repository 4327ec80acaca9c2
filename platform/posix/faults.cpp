// Only generic POSIX code: processor faults as signals, handed to the fault filter with the
// Windows exception code that stands for them. The registers of the faulting thread are the
// processor's part, in platform/posix/<processor>/registers.cpp.
//
// Everything is prepared when the filter is registered: the alternate signal stack the handler
// runs on, and a reserve stack for a thread whose own stack has overflowed. The handler
// allocates nothing. A fault inside the handler finds its signal blocked and gets the default
// action, with no report.
#include <signal.h>

#include <cstddef>

#include "platform/platform.h"
#include "platform/posix/posix.h"

namespace os {

namespace {

constexpr std::size_t signalStackSize = 64 * 1024;
constexpr std::size_t reserveStackSize = 256 * 1024;
// Below the stack pointer, owned by the running function on x86-64 (64-bit ARM has none).
constexpr std::uintptr_t redZone = 128;
// A fault this close to the stack pointer is the stack running out.
constexpr std::uintptr_t stackOverflowReach = 64 * 1024;

alignas(16) char signalStack[signalStackSize];
alignas(16) char reserveStack[reserveStackSize];
FaultFilter filter = nullptr;
bool installed = false;
constexpr int faultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};

std::uint32_t ExceptionCode(int signal, const siginfo_t* info, bool stackOverflow) {
  switch (signal) {
    case SIGSEGV:
      return stackOverflow ? statusStackOverflow : statusAccessViolation;
    case SIGBUS:
      return statusAccessViolation;
    case SIGILL:
      return info->si_code == ILL_PRVOPC || info->si_code == ILL_PRVREG
                 ? statusPrivilegedInstruction
                 : statusIllegalInstruction;
    case SIGFPE:
      switch (info->si_code) {
        case FPE_INTDIV:
          return statusIntegerDivideByZero;
        case FPE_INTOVF:
          return statusIntegerOverflow;
        case FPE_FLTDIV:
          return statusFloatDivideByZero;
        case FPE_FLTOVF:
          return statusFloatOverflow;
        case FPE_FLTUND:
          return statusFloatUnderflow;
        case FPE_FLTRES:
          return statusFloatInexactResult;
        case FPE_FLTINV:
          return statusFloatInvalidOperation;
        case FPE_FLTSUB:
          return statusArrayBoundsExceeded;
        default:
          return statusFloatInvalidOperation;
      }
    default:
      return 0xE0000000u;  // an error-severity code of no known fault
  }
}

void DefaultAction(int signal) {
  // The faulting instruction runs again and meets the default action of its signal.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

void OnFault(int signal, siginfo_t* info, void* rawContext) {
  auto* context = static_cast<ucontext_t*>(rawContext);
  if (filter == nullptr) {
    DefaultAction(signal);
    return;
  }
  const posix::FaultingRegisters registers = posix::ReadFaultingRegisters(*context);
  const std::uintptr_t stackPointer = registers.stack;
  const auto faultAddress = reinterpret_cast<std::uintptr_t>(info->si_addr);
  const bool stackOverflow = signal == SIGSEGV &&
                             (info->si_code == SEGV_MAPERR || info->si_code == SEGV_ACCERR) &&
                             faultAddress + stackOverflowReach >= stackPointer &&
                             faultAddress <= stackPointer + stackOverflowReach;

  FaultRecord record{ExceptionCode(signal, info, stackOverflow)};
  ThreadContext thread{registers.instruction, registers.frame, nullptr, 0};
  if (filter(record, thread) == FaultAnswer::decline) {
    DefaultAction(signal);
    return;
  }
  if (thread.resumeAt == nullptr) {
    return;
  }
  // The redirection runs below the frames of the fault, so they stay as they were; after a
  // stack overflow it runs on the reserve stack, and the frames it walks stay where they are.
  std::uintptr_t top = stackOverflow
                           ? reinterpret_cast<std::uintptr_t>(reserveStack + reserveStackSize)
                           : stackPointer - redZone - 64;
  top &= ~std::uintptr_t{15};
  posix::ResumeIn(*context, thread.resumeAt, thread.argument, top);
}

void Install() {
  stack_t alternate{};
  alternate.ss_sp = signalStack;
  alternate.ss_size = sizeof signalStack;
  sigaltstack(&alternate, nullptr);
  struct sigaction action {};
  action.sa_sigaction = OnFault;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signal : faultSignals) {
    sigaddset(&action.sa_mask, signal);
  }
  for (int signal : faultSignals) {
    sigaction(signal, &action, nullptr);
  }
  installed = true;
}

}  // namespace

void SetUnhandledExceptionFilter(FaultFilter newFilter) {
  filter = newFilter;
  if (newFilter != nullptr && !installed) {
    Install();
  }
}

}  // namespace os
