// The call of the program body with an empty caller link, for the Linux program on x86 of either
// word size and on 64-bit ARM (the Windows programs' body callers also end the search for an
// exception handler, in platform/windows/<processor>/).
#include "platform/platform.h"

namespace os {

void CallWithEmptyCallerLink(void (*body)()) {
  // With the frame-pointer register cleared, the body saves 0 as its caller link.
#if defined(__aarch64__)
  asm volatile(
      "mov x29, xzr\n\t"
      "blr %0\n\t"
      "brk #0"
      :
      : "r"(body)
      : "memory", "x30");
#else
  asm volatile(
#if defined(__x86_64__)
      "and $-16, %%rsp\n\t"
#else
      "and $-16, %%esp\n\t"
#endif
      "xor %%ebp, %%ebp\n\t"
      "call *%0\n\t"
      "ud2"
      :
      : "r"(body)
      : "memory");
#endif
  __builtin_unreachable();
}

}  // namespace os
