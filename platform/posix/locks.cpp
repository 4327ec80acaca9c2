// Linux: the holder of a file's lock, from the kernel's table of locks, /proc/locks. A lock
// that flock(2) holds is a line such as
//   "3: FLOCK  ADVISORY  WRITE 1234 fe:00:11485585 0 EOF"
// with the process that took it, the file system's device (major and minor in hexadecimal) and
// the file's inode; a process waiting for the lock has a line "3: -> FLOCK ..." of its own.
#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/posix/posix.h"

namespace os::posix {

namespace {

// The holder that `line` names for the file, or none when the line is about another file, a
// lock of another kind or a waiter.
LockHolder HolderOnLine(const char* line, dev_t device, ino_t inode) {
  char kind[8];
  int process = 0;
  unsigned major = 0;
  unsigned minor = 0;
  unsigned long long lineInode = 0;
  if (std::sscanf(line, "%*d: %7s %*s %*s %d %x:%x:%llu", kind, &process, &major, &minor,
                  &lineInode) != 5 ||
      std::strcmp(kind, "FLOCK") != 0 || makedev(major, minor) != device || lineInode != inode) {
    return LockHolder::none;
  }
  return process == getpid() ? LockHolder::thisProcess : LockHolder::otherProcess;
}

}  // namespace

LockHolder HolderOfLock(dev_t device, ino_t inode) {
  return HolderOfLockIn("/proc/locks", device, inode);
}

LockHolder HolderOfLockIn(const char* tablePath, dev_t device, ino_t inode) {
  const int table = open(tablePath, O_RDONLY | O_CLOEXEC);
  if (table < 0) {
    return LockHolder::unknown;
  }
  LockHolder holder = LockHolder::none;
  char text[4096];
  std::size_t kept = 0;  // the start of a line whose end the next read brings
  ssize_t got;
  while ((got = read(table, text + kept, sizeof text - 1 - kept)) > 0) {
    const std::size_t end = kept + static_cast<std::size_t>(got);
    text[end] = '\0';
    char* line = text;
    for (char* lineEnd; (lineEnd = std::strchr(line, '\n')) != nullptr; line = lineEnd + 1) {
      *lineEnd = '\0';
      if (holder == LockHolder::none) {
        holder = HolderOnLine(line, device, inode);
      }
    }
    kept = static_cast<std::size_t>(text + end - line);
    // A line as long as the buffer is no line of a lock: it is dropped.
    kept = kept == sizeof text - 1 ? 0 : kept;
    std::memmove(text, line, kept);
  }
  close(table);
  return got < 0 ? LockHolder::unknown : holder;
}

}  // namespace os::posix
