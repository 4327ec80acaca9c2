// Only Win32 code for x86-64: frames through the platform's own unwinder, since the frame
// pointer of a function need not point at its saved link. A frame is the place just below the
// function's return address, so that its return address stands right above it as on the other
// platform. The unwinder needs the registers of a function, not only its frame: the last frame
// handed out keeps them, and reading that frame steps them on to its caller. Also the registers
// of a faulting thread, as the unhandled-exception filter reads and changes them.
#include "platform/windows/windows.h"

namespace os {

namespace {

CONTEXT cursor;
std::uintptr_t cursorFrame = 0;

bool InThisImage(std::uintptr_t address) {
  HMODULE module = nullptr;
  return GetModuleHandleExA(
             GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
             reinterpret_cast<LPCSTR>(address), &module) != FALSE &&
         module == GetModuleHandleA(nullptr);
}

// One step of the platform's unwinder: from a function's registers to its caller's, just after
// the call returned. False when the code address belongs to no function this program knows.
bool UnwindOneFrame(CONTEXT& context) {
  DWORD64 imageBase = 0;
  PRUNTIME_FUNCTION function = RtlLookupFunctionEntry(context.Rip, &imageBase, nullptr);
  if (function == nullptr) {
    if (!InThisImage(context.Rip)) {
      return false;
    }
    // A leaf function: its return address is on top of the stack.
    context.Rip = *reinterpret_cast<const volatile DWORD64*>(context.Rsp);
    context.Rsp += 8;
    return true;
  }
  void* handlerData = nullptr;
  DWORD64 establisherFrame = 0;
  RtlVirtualUnwind(UNW_FLAG_NHANDLER, imageBase, context.Rip, function, &context, &handlerData,
                   &establisherFrame, nullptr);
  return true;
}

// The frame of the function whose registers `context` holds, in the form ReadFrame takes: the
// place just below its return address.
bool FrameOf(CONTEXT context, std::uintptr_t& frame) {
  if (!UnwindOneFrame(context)) {
    return false;
  }
  // After the return the stack pointer stands just above the return address.
  frame = static_cast<std::uintptr_t>(context.Rsp) - 16;
  return true;
}

// Keeps the registers of the function whose frame is `frame`, for the next ReadFrame of it.
void KeepRegisters(const CONTEXT& context, std::uintptr_t frame) {
  cursor = context;
  cursorFrame = frame;
}

}  // namespace

// The call of the body, with unwind information of its own so that the system's exception
// dispatch can walk up to it. Its handler (platform/windows/faults.cpp) ends the search there:
// the start-up code that calls the process entry has handlers of its own, which would take some
// exceptions before the unhandled-exception filter ever sees them.
asm(R"(
  .text
  .globl dunmarCallBody
  .def dunmarCallBody; .scl 2; .type 32; .endef
  .seh_proc dunmarCallBody
  .seh_handler dunmarBodyExceptionHandler, @except
dunmarCallBody:
  push %rbp
  .seh_pushreg %rbp
  sub $32, %rsp
  .seh_stackalloc 32
  .seh_endprologue
  xor %ebp, %ebp
  call *%rcx
  .globl dunmarBodyReturn
dunmarBodyReturn:
  ud2
  .seh_endproc
)");

extern "C" void dunmarCallBody(void (*body)());
extern "C" const char dunmarBodyReturn[];

void CallWithEmptyCallerLink(void (*body)()) {
  dunmarCallBody(body);
  __builtin_unreachable();
}

std::uintptr_t FrameOfCaller() {
  // Own registers, then those of the function that called this one, then those of its caller.
  CONTEXT context;
  RtlCaptureContext(&context);
  std::uintptr_t frame = 0;
  if (!UnwindOneFrame(context) || !UnwindOneFrame(context) || !FrameOf(context, frame)) {
    return 0;
  }
  KeepRegisters(context, frame);
  return frame;
}

FrameLinks ReadFrame(std::uintptr_t frame) {
  const auto returnAddress = *reinterpret_cast<const volatile std::uintptr_t*>(frame + 8);
  if (returnAddress == reinterpret_cast<std::uintptr_t>(dunmarBodyReturn)) {
    // The body returns into the process entry: its caller link is empty.
    return FrameLinks{returnAddress, 0};
  }
  if (frame != cursorFrame || cursorFrame == 0) {
    // A frame whose registers are unknown: read it as the common layout, where the frame
    // pointer points at the saved link.
    return FrameLinks{returnAddress, *reinterpret_cast<const volatile std::uintptr_t*>(frame)};
  }
  CONTEXT caller = cursor;
  std::uintptr_t callerFrame = 0;
  if (!UnwindOneFrame(caller) || !FrameOf(caller, callerFrame)) {
    return FrameLinks{returnAddress, 0};
  }
  KeepRegisters(caller, callerFrame);
  return FrameLinks{returnAddress, callerFrame};
}

namespace windows {

ThreadContext FaultingThread(const CONTEXT& registers) {
  std::uintptr_t frame = 0;
  if (FrameOf(registers, frame)) {
    KeepRegisters(registers, frame);
  }
  return ThreadContext{static_cast<std::uintptr_t>(registers.Rip), frame, nullptr, 0};
}

void ResumeIn(CONTEXT& registers, void (*resumeAt)(std::uintptr_t), std::uintptr_t argument) {
  // A return address of 0 and the callee's home space, 256 bytes below the stack pointer of the
  // fault; after a stack overflow that is the stack kept back at start.
  std::uintptr_t top = (static_cast<std::uintptr_t>(registers.Rsp) - 256) & ~std::uintptr_t{15};
  top -= 40;
  *reinterpret_cast<std::uintptr_t*>(top) = 0;
  registers.Rsp = top;
  registers.Rip = reinterpret_cast<std::uintptr_t>(resumeAt);
  registers.Rcx = argument;
}

}  // namespace windows

}  // namespace os
