// The operating-system services the text files and the run-time frame rely on, shaped like the
// Windows kernel32 services they stand for. platform/posix/ and platform/windows/ each implement
// all of it but the frames, which platform/frame_chain.cpp finds through the chain of frame
// pointers everywhere except on x86-64 Windows, and, for Linux, the body's call
// (platform/body_call.cpp); no other folder includes an operating-system header.
#pragma once

#include <cstdint>

namespace os {

// Handles are 32-bit values; all bits set is the failure value of CreateFileA.
using Handle = std::uint32_t;
inline constexpr Handle invalidHandle = 0xFFFFFFFFu;

// CreateFileA arguments.
inline constexpr std::uint32_t genericRead = 0x80000000u;
inline constexpr std::uint32_t genericWrite = 0x40000000u;
inline constexpr std::uint32_t createAlways = 2;
inline constexpr std::uint32_t openExisting = 3;
inline constexpr std::uint32_t fileAttributeNormal = 0x80;

struct SecurityAttributes {
  const void* securityDescriptor;
  bool inheritHandle;
};

// GetFileType results.
inline constexpr std::uint32_t fileTypeUnknown = 0;
inline constexpr std::uint32_t fileTypeDisk = 1;
inline constexpr std::uint32_t fileTypeChar = 2;
inline constexpr std::uint32_t fileTypePipe = 3;

// GetStdHandle selectors.
inline constexpr std::uint32_t stdInputHandleId = 0xFFFFFFF6u;   // -10
inline constexpr std::uint32_t stdOutputHandleId = 0xFFFFFFF5u;  // -11
inline constexpr std::uint32_t stdErrorHandleId = 0xFFFFFFF4u;   // -12

// Error codes, as GetLastError gives them.
inline constexpr std::uint32_t errorFileNotFound = 2;
inline constexpr std::uint32_t errorPathNotFound = 3;
inline constexpr std::uint32_t errorTooManyOpenFiles = 4;
inline constexpr std::uint32_t errorAccessDenied = 5;
inline constexpr std::uint32_t errorInvalidHandle = 6;
inline constexpr std::uint32_t errorWriteProtect = 19;
inline constexpr std::uint32_t errorWriteFault = 29;
inline constexpr std::uint32_t errorReadFault = 30;
inline constexpr std::uint32_t errorGenFailure = 31;
inline constexpr std::uint32_t errorSharingViolation = 32;
inline constexpr std::uint32_t errorBrokenPipe = 109;
inline constexpr std::uint32_t errorDiskFull = 112;
inline constexpr std::uint32_t errorFilenameTooLong = 206;

Handle CreateFileA(const char* path, std::uint32_t access, std::uint32_t shareMode,
                   const SecurityAttributes* security, std::uint32_t disposition,
                   std::uint32_t attributes, Handle templateFile);
// ReadFile in two steps, so that a read that succeeds is one call of the host's read and no
// more. ReadBytes reads up to `count` bytes and gives how many it brought (0 at the end of the
// file), or a negative number when it did not succeed. Then, before any other service,
// FinishRead with the same arguments takes such a read to its end, as ReadFile would: it reads
// again where the host asks for it (on POSIX, after a signal interrupted the read) and gives
// what that read brought, or a negative number for a failure, whose code GetLastError gives.
std::int64_t ReadBytes(Handle handle, void* bytes, std::uint32_t count);
std::int64_t FinishRead(Handle handle, void* bytes, std::uint32_t count);
bool WriteFile(Handle handle, const void* bytes, std::uint32_t count, std::uint32_t* countWritten);
void CloseHandle(Handle handle);
std::uint32_t GetFileType(Handle handle);
std::uint32_t GetLastError();
Handle GetStdHandle(std::uint32_t which);

// Process services.

// The hidden work before the program body runs: what the host needs so that the services above
// behave as the Windows ones do (on POSIX: standard descriptors that are closed are opened on
// /dev/null, a write to a pipe without reader fails instead of killing the process).
void StartProcess();
[[noreturn]] void ExitProcess(std::uint32_t exitCode);

// A code address of the running program as the executable's link-time address, so that a
// report names the same addresses in every run of one binary.
std::uintptr_t LinkTimeAddress(std::uintptr_t runTimeAddress);

// Frames. The process entry calls the program body with an empty caller link, so the body's
// frame is the last one any walk reaches. A frame holds the link to its caller's frame and the
// code address at which its caller resumes.
[[noreturn]] void CallWithEmptyCallerLink(void (*body)());

struct FrameLinks {
  std::uintptr_t returnAddress;
  std::uintptr_t callerFrame;
};

// The frame of the caller of the function that calls this: for a check that fails, the frame
// of the function that made the check.
[[gnu::noinline]] std::uintptr_t FrameOfCaller();

// Reads the links of a frame that may be damaged: a bad frame faults, and the fault reaches the
// filter like any other.
FrameLinks ReadFrame(std::uintptr_t frame);

// Faults. The filter sees the exception code and the faulting thread's registers; it may redirect
// the thread to another function by changing `resumeAt` (which then receives `argument`).
inline constexpr std::uint32_t statusAccessViolation = 0xC0000005u;
inline constexpr std::uint32_t statusIllegalInstruction = 0xC000001Du;
inline constexpr std::uint32_t statusArrayBoundsExceeded = 0xC000008Cu;
inline constexpr std::uint32_t statusFloatDenormalOperand = 0xC000008Du;
inline constexpr std::uint32_t statusFloatDivideByZero = 0xC000008Eu;
inline constexpr std::uint32_t statusFloatInexactResult = 0xC000008Fu;
inline constexpr std::uint32_t statusFloatInvalidOperation = 0xC0000090u;
inline constexpr std::uint32_t statusFloatOverflow = 0xC0000091u;
inline constexpr std::uint32_t statusFloatStackCheck = 0xC0000092u;
inline constexpr std::uint32_t statusFloatUnderflow = 0xC0000093u;
inline constexpr std::uint32_t statusIntegerDivideByZero = 0xC0000094u;
inline constexpr std::uint32_t statusIntegerOverflow = 0xC0000095u;
inline constexpr std::uint32_t statusPrivilegedInstruction = 0xC0000096u;
inline constexpr std::uint32_t statusStackOverflow = 0xC00000FDu;
inline constexpr std::uint32_t statusControlCExit = 0xC000013Au;

struct FaultRecord {
  std::uint32_t exceptionCode;
};

struct ThreadContext {
  std::uintptr_t instruction;                 // the faulting instruction; where the thread resumes
  std::uintptr_t frame;                       // the frame of the function running at the fault
  void (*resumeAt)(std::uintptr_t argument);  // when set, the thread resumes here instead
  std::uintptr_t argument;
};

enum class FaultAnswer { continueThread, decline };
using FaultFilter = FaultAnswer (*)(FaultRecord& record, ThreadContext& context);

// Registers the filter for every fault that nothing else handles; none removes it.
void SetUnhandledExceptionFilter(FaultFilter filter);

}  // namespace os
