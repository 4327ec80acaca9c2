// Only Win32 code: start and end of the process, and code addresses.
#include "platform/windows/windows.h"

namespace os {

namespace {

std::uintptr_t loadBias = 0;

}  // namespace

void StartProcess() {
  // No error dialog ever: a fault that the filter declines ends the process at once.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  // Stack kept back for the report after a stack overflow.
  ULONG guarantee = 64 * 1024;
  SetThreadStackGuarantee(&guarantee);
  // The image's load address against the one it was linked for. The 32-bit program is linked
  // for a fixed base without relocations, so the loader cannot move it: there the difference
  // is 0 and a report shows the real addresses.
  const auto* image = reinterpret_cast<const unsigned char*>(GetModuleHandleA(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
  const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(image + dos->e_lfanew);
  loadBias = reinterpret_cast<std::uintptr_t>(image) - headers->OptionalHeader.ImageBase;
}

void ExitProcess(std::uint32_t exitCode) {
  ::ExitProcess(exitCode);
}

std::uintptr_t LinkTimeAddress(std::uintptr_t runTimeAddress) {
  return runTimeAddress - loadBias;
}

}  // namespace os
