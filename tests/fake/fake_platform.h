// A scripted fake of the operating-system services, linked in place of the real ones. Files live
// in memory; every call is recorded; a chosen call can fail with a chosen error code or, for a
// write, accept fewer bytes than it was given.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace fake {

enum class Call { createFile, readFile, writeFile, closeHandle, getFileType, getStdHandle };

struct CallRecord {
  Call call;
  os::Handle handle;  // the handle used, or the one returned by createFile
  std::string name;   // createFile only
  std::uint32_t access = 0;
  std::uint32_t shareMode = 0;
  std::uint32_t disposition = 0;
  std::uint32_t attributes = 0;
  bool inheritable = false;
  bool hasSecurityDescriptor = false;
  std::uint32_t count = 0;   // bytes asked for (read) or given (write)
  std::uint32_t result = 0;  // bytes read or written
  bool succeeded = true;
};

// Which calls a scripted fault hits: one kind, or every call that can fail (open, read, write).
enum class Target { anyFallible, createFile, readFile, writeFile };

struct Fault {
  Target target = Target::anyFallible;
  int nth = 0;              // 1-based among the calls the target counts; 0: no fault
  bool fromThenOn = false;  // fail every later such call too
  std::uint32_t error = 0;  // the code GetLastError gives after the failure
  // For a write: accept this many bytes and report success instead of failing (a short write).
  std::int64_t acceptBytes = -1;
  // For an open: the handle the failing call returns, the invalid handle or 0.
  os::Handle failedHandle = os::invalidHandle;
};

inline constexpr os::Handle stdInput = 1;
inline constexpr os::Handle stdOutput = 2;
inline constexpr os::Handle stdError = 3;

// Everything back to an empty file system with no open handle and no fault.
void Reset();

void PutFile(const std::string& name, const std::string& bytes);
void PutDirectory(const std::string& name);
bool FileExists(const std::string& name);
std::string FileBytes(const std::string& name);

// What the standard handles stand for: whether each is a character device, and what was written.
void SetStdCharDevice(os::Handle standard, bool isCharDevice);
std::string StdBytes(os::Handle standard);
void SetStdInput(const std::string& bytes);

void Script(const Fault& fault);
// The most bytes each read delivers, the first read (since Reset) first; reads past the list,
// and a limit of 0, deliver what the call asks for. A limit below the count asked for is a
// short read in the middle of the input, as from a pipe.
void LimitReads(const std::vector<std::uint32_t>& limits);
// How many calls the current fault's target has counted, and whether the fault hit any.
int FallibleCallsMade();
bool FaultHit();

const std::vector<CallRecord>& Calls();
std::vector<CallRecord> CallsOf(Call call);
// Handles returned by createFile that were never closed.
std::vector<os::Handle> OpenHandles();

// Called by ExitProcess, which must not return; by default it aborts.
void OnExit(std::function<void(std::uint32_t)> hook);

}  // namespace fake
