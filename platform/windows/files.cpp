// Only Win32 code: the file services, called directly with the arguments they are given.
#include "platform/windows/windows.h"

namespace os {

using windows::FromNative;
using windows::ToNative;

Handle CreateFileA(const char* path, std::uint32_t access, std::uint32_t shareMode,
                   const SecurityAttributes* security, std::uint32_t disposition,
                   std::uint32_t attributes, Handle templateFile) {
  SECURITY_ATTRIBUTES native{};
  native.nLength = sizeof native;
  native.lpSecurityDescriptor = const_cast<void*>(security->securityDescriptor);
  native.bInheritHandle = security->inheritHandle ? TRUE : FALSE;
  return FromNative(::CreateFileA(path, access, shareMode, &native, disposition, attributes,
                                  templateFile == 0 ? nullptr : ToNative(templateFile)));
}

std::int64_t ReadBytes(Handle handle, void* bytes, std::uint32_t count) {
  DWORD read = 0;
  if (::ReadFile(ToNative(handle), bytes, count, &read, nullptr) == FALSE) {
    return -1;
  }
  return read;
}

// A synchronous ReadFile is never made again: its failure stands, with its code for
// GetLastError.
std::int64_t FinishRead(Handle /*handle*/, void* /*bytes*/, std::uint32_t /*count*/) {
  return -1;
}

bool WriteFile(Handle handle, const void* bytes, std::uint32_t count, std::uint32_t* countWritten) {
  DWORD written = 0;
  const BOOL ok = ::WriteFile(ToNative(handle), bytes, count, &written, nullptr);
  *countWritten = written;
  return ok != FALSE;
}

void CloseHandle(Handle handle) {
  ::CloseHandle(ToNative(handle));
}

std::uint32_t GetFileType(Handle handle) {
  return ::GetFileType(ToNative(handle));
}

std::uint32_t GetLastError() {
  return ::GetLastError();
}

// Whatever comes back, an invalid or empty handle included, is passed on as it came.
Handle GetStdHandle(std::uint32_t which) {
  return FromNative(::GetStdHandle(which));
}

}  // namespace os
