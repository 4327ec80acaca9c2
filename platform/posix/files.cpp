// Only generic POSIX code: the file services, with the results and error codes of their
// Windows counterparts.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/platform.h"
#include "platform/posix/posix.h"

namespace os {

namespace {

int Descriptor(Handle handle) {
  return static_cast<int>(handle);
}

// A missing file is 2 when its folder exists and 3 when the folder is missing, as on Windows.
std::uint32_t MissingFileCode(const char* hostPath) {
  char folder[posix::hostPathSize];
  std::strcpy(folder, hostPath);
  char* lastSlash = std::strrchr(folder, '/');
  if (lastSlash != nullptr) {
    *lastSlash = '\0';
  }
  struct stat status;
  if (stat(folder, &status) == 0 && S_ISDIR(status.st_mode)) {
    return errorFileNotFound;
  }
  return errorPathNotFound;
}

Handle Fail(int descriptor, std::uint32_t code) {
  if (descriptor >= 0) {
    close(descriptor);
  }
  posix::SetLastError(code);
  return invalidHandle;
}

}  // namespace

Handle CreateFileA(const char* path, std::uint32_t access, std::uint32_t shareMode,
                   const SecurityAttributes* security, std::uint32_t disposition,
                   std::uint32_t attributes, Handle /*templateFile*/) {
  (void)attributes;
  char hostPath[posix::hostPathSize];
  if (!posix::MapHostPath(path, hostPath)) {
    return Fail(-1, errorPathNotFound);
  }

  int flags = 0;
  if ((access & genericRead) != 0 && (access & genericWrite) != 0) {
    flags = O_RDWR;
  } else if ((access & genericWrite) != 0) {
    flags = O_WRONLY;
  } else {
    flags = O_RDONLY;
  }
  if (disposition == createAlways) {
    flags |= O_CREAT;  // emptied only once the lock is held, below
  }
  if (security == nullptr || !security->inheritHandle) {
    flags |= O_CLOEXEC;
  }

  int descriptor;
  do {
    descriptor = open(hostPath, flags, 0666);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) {
    const int error = errno;
    if (error == ENOENT) {
      return Fail(-1, MissingFileCode(hostPath));
    }
    return Fail(-1, posix::ErrorCodeFromErrno(error, posix::Direction::reading));
  }

  struct stat status;
  if (fstat(descriptor, &status) != 0) {
    return Fail(descriptor, posix::ErrorCodeFromErrno(errno, posix::Direction::reading));
  }
  if (S_ISDIR(status.st_mode)) {
    return Fail(descriptor, errorAccessDenied);
  }
  if (S_ISREG(status.st_mode) && shareMode == 0) {
    // Share mode 0: no other open of the file while this one lasts. The lock keeps out every
    // process that locks too, such as another run of this program.
    int locked;
    do {
      locked = flock(descriptor, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
      const int error = errno;
      return Fail(descriptor, error == EWOULDBLOCK
                                  ? errorSharingViolation
                                  : posix::ErrorCodeFromErrno(error, posix::Direction::reading));
    }
  }
  if (disposition == createAlways && S_ISREG(status.st_mode) && status.st_size != 0) {
    if (ftruncate(descriptor, 0) != 0) {
      return Fail(descriptor, posix::ErrorCodeFromErrno(errno, posix::Direction::writing));
    }
  }
  return static_cast<Handle>(descriptor);
}

std::int64_t ReadBytes(Handle handle, void* bytes, std::uint32_t count) {
  return read(Descriptor(handle), bytes, count);
}

// errno still tells why the read of ReadBytes failed: a read that a signal interrupted is made
// again, as often as that happens.
std::int64_t FinishRead(Handle handle, void* bytes, std::uint32_t count) {
  while (errno == EINTR) {
    const ssize_t result = read(Descriptor(handle), bytes, count);
    if (result >= 0) {
      return result;
    }
  }
  posix::SetLastError(posix::ErrorCodeFromErrno(errno, posix::Direction::reading));
  return -1;
}

// A synchronous WriteFile hands over all its bytes: a partial write(2) is continued, and fewer
// bytes are reported only when an error stops it.
bool WriteFile(Handle handle, const void* bytes, std::uint32_t count, std::uint32_t* countWritten) {
  const char* next = static_cast<const char*>(bytes);
  std::uint32_t written = 0;
  while (written < count) {
    const ssize_t result = write(Descriptor(handle), next + written, count - written);
    if (result < 0 && errno == EINTR) {
      continue;
    }
    if (result <= 0) {
      posix::SetLastError(result < 0 ? posix::ErrorCodeFromErrno(errno, posix::Direction::writing)
                                     : errorWriteFault);
      *countWritten = written;
      return written != 0;
    }
    written += static_cast<std::uint32_t>(result);
  }
  *countWritten = written;
  return true;
}

void CloseHandle(Handle handle) {
  close(Descriptor(handle));
}

std::uint32_t GetFileType(Handle handle) {
  struct stat status;
  if (fstat(Descriptor(handle), &status) != 0) {
    return fileTypeUnknown;
  }
  if (S_ISCHR(status.st_mode)) {
    return fileTypeChar;
  }
  if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) {
    return fileTypePipe;
  }
  return fileTypeDisk;
}

Handle GetStdHandle(std::uint32_t which) {
  switch (which) {
    case stdInputHandleId:
      return STDIN_FILENO;
    case stdOutputHandleId:
      return STDOUT_FILENO;
    case stdErrorHandleId:
      return STDERR_FILENO;
    default:
      return invalidHandle;
  }
}

}  // namespace os
