// Private to platform/posix/: only generic POSIX code, shared by the files of this folder and by
// the tests of this layer.
#pragma once

#include <sys/types.h>
#include <ucontext.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace os::posix {

// Which way a failed call was moving bytes; the one error that tells the two apart is EIO.
enum class Direction { reading, writing };

struct ErrnoRow {
  int errnoValue;
  std::uint32_t onReading;  // the Windows error code for a failed open or read
  std::uint32_t onWriting;  // the Windows error code for a failed write
};

// errno to Windows error code, one row per errno; anything not listed gives ERROR_GEN_FAILURE.
inline constexpr ErrnoRow errnoTable[] = {
    {ENOENT, 2, 2},            // ERROR_FILE_NOT_FOUND (3 when the folder is missing; see paths.cpp)
    {ENOTDIR, 3, 3},           // ERROR_PATH_NOT_FOUND
    {EACCES, 5, 5},            // ERROR_ACCESS_DENIED
    {EPERM, 5, 5},             //
    {EISDIR, 5, 5},            //
    {EROFS, 19, 19},           // ERROR_WRITE_PROTECT
    {ETXTBSY, 32, 32},         // ERROR_SHARING_VIOLATION
    {EWOULDBLOCK, 32, 32},     // a lock held by another process
    {EMFILE, 4, 4},            // ERROR_TOO_MANY_OPEN_FILES
    {ENFILE, 4, 4},            //
    {ENOSPC, 112, 112},        // ERROR_DISK_FULL
    {EDQUOT, 112, 112},        //
    {EBADF, 6, 6},             // ERROR_INVALID_HANDLE
    {EPIPE, 109, 109},         // ERROR_BROKEN_PIPE
    {ENAMETOOLONG, 206, 206},  // ERROR_FILENAME_EXCED_RANGE
    {EIO, 30, 29},             // ERROR_READ_FAULT, ERROR_WRITE_FAULT
};
inline constexpr std::uint32_t errnoDefault = 31;  // ERROR_GEN_FAILURE

std::uint32_t ErrorCodeFromErrno(int errnoValue, Direction direction);

// The error code that GetLastError gives back.
void SetLastError(std::uint32_t code);

// A host path is at most "./" and the 255 bytes of a name, with its zero byte.
inline constexpr std::size_t hostPathSize = 260;

// Maps a name of drive C: onto a path under the current directory, which plays the root of the
// drive. False when the name can name no existing path (another drive, a "\\" name).
bool MapHostPath(const char* name, char (&hostPath)[hostPathSize]);

// Who holds the lock that flock(2) took on the file `device`/`inode`, as the kernel's table of
// locks tells (see locks.cpp): none when the table shows no lock on it, unknown when the table
// cannot be read.
enum class LockHolder { thisProcess, otherProcess, none, unknown };

LockHolder HolderOfLock(dev_t device, ino_t inode);
// The same from the table of locks at `table`, a file in the kernel's form.
LockHolder HolderOfLockIn(const char* table, dev_t device, ino_t inode);

// The registers of a faulting thread that the fault filter sees, from the context its signal
// handler receives. The processor's half is in platform/posix/<processor>/registers.cpp.
struct FaultingRegisters {
  std::uintptr_t instruction;
  std::uintptr_t stack;
  std::uintptr_t frame;
};

FaultingRegisters ReadFaultingRegisters(const ucontext_t& context);

// Makes the thread resume in `resumeAt` as if it had been called with `argument` and a return
// address of 0, with its stack pointer at `top` (16-byte aligned) before the call.
void ResumeIn(ucontext_t& context, void (*resumeAt)(std::uintptr_t), std::uintptr_t argument,
              std::uintptr_t top);

}  // namespace os::posix
