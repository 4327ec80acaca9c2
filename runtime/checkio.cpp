// The failing half of the check after each text-file operation.
#include "runtime/runtime.h"

void CheckIoFailed() {
  const std::uint16_t number = pendingIoResult;
  pendingIoResult = 0;
  // The caller resumes right behind its call of this function.
  const auto resumeAddress = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
  RunError(number, resumeAddress, os::FrameOfCaller());
}
