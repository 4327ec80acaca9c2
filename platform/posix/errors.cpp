// Only generic POSIX code: the translation of errno into Windows error codes.
#include "platform/posix/posix.h"

namespace os::posix {

namespace {
std::uint32_t lastError = 0;
}

std::uint32_t ErrorCodeFromErrno(int errnoValue, Direction direction) {
  for (const ErrnoRow& row : errnoTable) {
    if (row.errnoValue == errnoValue) {
      return direction == Direction::reading ? row.onReading : row.onWriting;
    }
  }
  return errnoDefault;
}

void SetLastError(std::uint32_t code) {
  lastError = code;
}

}  // namespace os::posix

namespace os {

std::uint32_t GetLastError() {
  return posix::lastError;
}

}  // namespace os
