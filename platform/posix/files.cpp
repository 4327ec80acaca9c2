// Only generic POSIX code: the file services, with the results and error codes of their
// Windows counterparts.
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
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

// The files that open handles of this process hold locked, by descriptor. Another open of one
// of them is refused even within this process, as the lock refuses it to every other.
struct HeldFile {
  bool held;
  dev_t device;
  ino_t inode;
};
constexpr int heldFilesListed = 1024;  // the descriptors below the usual limit of open files
HeldFile heldFiles[heldFilesListed];
bool allHeldFilesListed = true;  // false once a lock was taken on a descriptor above the list

void ListHeldFile(int descriptor, const struct stat& status) {
  if (descriptor >= heldFilesListed) {
    allHeldFilesListed = false;
    return;
  }
  heldFiles[descriptor] = HeldFile{true, status.st_dev, status.st_ino};
}

void UnlistHeldFile(int descriptor) {
  if (descriptor >= 0 && descriptor < heldFilesListed) {
    heldFiles[descriptor].held = false;
  }
}

// Whether an open handle of this process holds the file: a listed descriptor that still stands
// for it (one closed some other way may stand for another file by now).
bool HeldByOpenHandle(const struct stat& status) {
  for (int descriptor = 0; descriptor < heldFilesListed; ++descriptor) {
    const HeldFile& file = heldFiles[descriptor];
    struct stat open;
    if (file.held && file.device == status.st_dev && file.inode == status.st_ino &&
        fstat(descriptor, &open) == 0 && open.st_dev == status.st_dev &&
        open.st_ino == status.st_ino) {
      return true;
    }
  }
  return !allHeldFilesListed;
}

// Takes the lock of share mode 0; 0, or the errno of the failure. close(2) lets go of a lock
// only with the last reference to the open file, and another process that looks at the
// descriptors of this one (lists /proc/PID/fd, reads a link there, as process monitors do)
// holds a reference for the moment that takes: a handle this process has just closed can keep
// its lock a little longer, and the next open of the same file would find it held. The lock of
// such a closed handle goes at the end of the other process's call, so it is waited for; a lock
// that another process or an open handle of this one holds is refused at once. A lock that the
// table of locks does not show went away between the try and the look, and is tried once more.
//
// The wait is bounded: a reference that some other process keeps for longer than a look takes
// (a debugger that took a copy of the descriptor, say) would otherwise stop the open for good, so
// after `longestLockWait` the lock counts as held, as it would without the wait.
constexpr std::int64_t longestLockWait = 2'000'000'000;  // nanoseconds

std::int64_t MonotonicNanoseconds() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

int TakeLock(int descriptor, const struct stat& status) {
  bool unseen = false;
  std::int64_t waitStart = -1;
  for (;;) {
    if (flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
      return 0;
    }
    const int error = errno;
    if (error == EINTR) {
      continue;
    }
    if (error != EWOULDBLOCK || HeldByOpenHandle(status)) {
      return error;
    }
    const posix::LockHolder holder = posix::HolderOfLock(status.st_dev, status.st_ino);
    if (holder == posix::LockHolder::thisProcess) {
      const std::int64_t now = MonotonicNanoseconds();
      waitStart = waitStart < 0 ? now : waitStart;
      if (now - waitStart > longestLockWait) {
        return error;
      }
      unseen = false;
      sched_yield();
    } else if (holder == posix::LockHolder::none && !unseen) {
      unseen = true;
    } else {
      return error;
    }
  }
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
    const int error = TakeLock(descriptor, status);
    if (error != 0) {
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
  if (S_ISREG(status.st_mode) && shareMode == 0) {
    ListHeldFile(descriptor, status);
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
  UnlistHeldFile(Descriptor(handle));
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
