// The text files' door to the operating-system services, and the translation of the operating
// system's error codes into pending results.
#include <cstring>

#include "textfile/textfile.h"

void OsOpen(TextFile& file, bool forWriting) {
  // Every "/" of the name becomes "\\". The search is the library's, which looks at many bytes a
  // step: a name has none mostly, and the input file is opened once a pass.
  for (char* c = std::strchr(file.name, '/'); c != nullptr; c = std::strchr(c + 1, '/')) {
    *c = '\\';
  }
  file.handle = invalidHandle;
  file.mode = forWriting ? TextMode::Writing : TextMode::Reading;
  if (file.name[0] == '\0') {
    file.handle = forWriting ? stdOutputHandle : stdInputHandle;
    return;
  }
  const os::SecurityAttributes inheritable{nullptr, true};
  file.handle =
      os::CreateFileA(file.name, forWriting ? os::genericWrite : os::genericRead, 0, &inheritable,
                      forWriting ? os::createAlways : os::openExisting, os::fileAttributeNormal, 0);
  if (file.handle == 0 || file.handle == invalidHandle) {
    MapOsError(os::GetLastError());
  }
}

std::int32_t FinishFailedRead(TextFile& file) {
  const std::int64_t count =
      os::FinishRead(file.handle, file.buffer, static_cast<std::uint32_t>(file.bufferSize));
  if (count >= 0) {
    return static_cast<std::int32_t>(count);
  }
  const std::uint32_t code = os::GetLastError();
  if (code != os::errorBrokenPipe) {  // a writer that has gone is the end of the file
    MapOsError(code);
  }
  return 0;
}

std::uint32_t OsWrite(Handle handle, const std::uint8_t* bytes, std::uint32_t count) {
  std::uint32_t countWritten = 0;
  if (os::WriteFile(handle, bytes, count, &countWritten)) {
    return countWritten;
  }
  MapOsError(os::GetLastError());
  return 0;
}

// The handle of a character device is never closed.
void OsClose(Handle handle) {
  if (!IsCharDevice(handle)) {
    os::CloseHandle(handle);
  }
}

bool IsCharDevice(Handle handle) {
  return os::GetFileType(handle) == os::fileTypeChar;
}

void MapOsError(std::uint32_t code) {
  if (code <= 18) {
    pendingIoResult = static_cast<std::uint16_t>(code);
  } else if (code <= 31) {  // ERROR_WRITE_PROTECT to ERROR_GEN_FAILURE: 150 to 162
    pendingIoResult = static_cast<std::uint16_t>(code + 131);
  } else if (code == os::errorSharingViolation || code == 145 || code == 183) {
    pendingIoResult = 5;  // in use elsewhere, folder not empty, already exists: access denied
  } else {
    pendingIoResult = static_cast<std::uint16_t>(code & 0xFFFF);
  }
}
