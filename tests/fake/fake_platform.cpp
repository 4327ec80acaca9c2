// The scripted fake of the operating-system services.
#include "tests/fake/fake_platform.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace fake {

namespace {

// A directory is an entry with no bytes and the flag set. CreateFileA looks at the flag before it
// opens anything, so no directory gets a handle.
struct FileEntry {
  std::string bytes;
  bool isDirectory = false;
};

// The file is held by name, not by pointer, so every handle on one name sees the same bytes while
// each keeps its own position.
struct OpenFile {
  std::string name;  // empty for a standard handle
  std::size_t position = 0;
};

struct State {
  std::map<std::string, FileEntry> files;
  std::map<os::Handle, OpenFile> open;
  std::vector<CallRecord> calls;
  std::map<os::Handle, bool> stdCharDevice{{stdInput, true}, {stdOutput, true}, {stdError, true}};
  std::map<os::Handle, std::string> stdBytes;
  std::size_t stdInputPosition = 0;
  Fault fault;
  // Indexed by readsMade: entry 0 limits the first read that delivers, entry 1 the second.
  std::vector<std::uint32_t> readLimits;
  std::size_t readsMade = 0;
  int counted = 0;
  bool hit = false;
  std::uint32_t lastError = 0;
  // Starts above the standard handles 1 to 3 and only grows until Reset, so a file handle is never
  // taken for a standard one nor given out twice.
  os::Handle nextHandle = 100;
  std::function<void(std::uint32_t)> exitHook;
};

// Built on first use, so it is ready even for a caller that runs during static initialization.
State& TheState() {
  static State state;
  return state;
}

bool Counts(Target target, Call call) {
  switch (target) {
    case Target::anyFallible:
      return call == Call::createFile || call == Call::readFile || call == Call::writeFile;
    case Target::createFile:
      return call == Call::createFile;
    case Target::readFile:
      return call == Call::readFile;
    case Target::writeFile:
      return call == Call::writeFile;
  }
  return false;
}

// Counts the call against the fault's target; true when this call is the one to fail.
bool Faulted(Call call) {
  State& s = TheState();
  // With nth 0 nothing is counted either. To learn how many calls a run makes without failing one,
  // script an nth higher than that number and read FallibleCallsMade.
  if (s.fault.nth == 0 || !Counts(s.fault.target, call)) {
    return false;
  }
  ++s.counted;
  // With nth 2, calls 1, 2 and 3 give pass, fail, pass; with fromThenOn they give pass, fail,
  // fail.
  const bool fails = s.fault.fromThenOn ? s.counted >= s.fault.nth : s.counted == s.fault.nth;
  if (fails) {
    s.hit = true;
  }
  return fails;
}

// The record starts as succeeded, so a service has to clear that on each path that fails.
CallRecord Record(Call call, os::Handle handle, const char* name = "") {
  CallRecord record;
  record.call = call;
  record.handle = handle;
  record.name = name;
  return record;
}

bool IsStandard(os::Handle handle) {
  return handle == stdInput || handle == stdOutput || handle == stdError;
}

}  // namespace

void Reset() {
  State& s = TheState();
  // The exit hook is copied out first because it outlives a reset; everything else goes back to
  // its default.
  auto hook = s.exitHook;
  s = State{};
  s.exitHook = hook;
}

// Does not restart the count of reads: a list set after two reads is used from its third entry on.
void LimitReads(const std::vector<std::uint32_t>& limits) {
  TheState().readLimits = limits;
}

void PutFile(const std::string& name, const std::string& bytes) {
  TheState().files[name] = FileEntry{bytes, false};
}

void PutDirectory(const std::string& name) {
  TheState().files[name] = FileEntry{"", true};
}

bool FileExists(const std::string& name) {
  return TheState().files.count(name) != 0;
}

// Looks up with find, since indexing the map would create the file. A missing file and an empty
// one both give an empty string; FileExists tells them apart.
std::string FileBytes(const std::string& name) {
  auto found = TheState().files.find(name);
  return found == TheState().files.end() ? std::string() : found->second.bytes;
}

void SetStdCharDevice(os::Handle standard, bool isCharDevice) {
  TheState().stdCharDevice[standard] = isCharDevice;
}

std::string StdBytes(os::Handle standard) {
  return TheState().stdBytes[standard];
}

// The read position stays where it is, so bytes set after some were read continue from that
// offset; Reset takes it back to 0.
void SetStdInput(const std::string& bytes) {
  TheState().stdBytes[stdInput] = bytes;
}

// Counting starts afresh here, so nth is relative to this call and not to the last Reset.
void Script(const Fault& fault) {
  State& s = TheState();
  s.fault = fault;
  s.counted = 0;
  s.hit = false;
}

int FallibleCallsMade() {
  return TheState().counted;
}
bool FaultHit() {
  return TheState().hit;
}

const std::vector<CallRecord>& Calls() {
  return TheState().calls;
}

std::vector<CallRecord> CallsOf(Call call) {
  std::vector<CallRecord> found;
  for (const CallRecord& record : TheState().calls) {
    if (record.call == call) {
      found.push_back(record);
    }
  }
  return found;
}

// Handles come in ascending order, which is also the order in which they were opened.
std::vector<os::Handle> OpenHandles() {
  std::vector<os::Handle> handles;
  for (const auto& [handle, file] : TheState().open) {
    handles.push_back(handle);
  }
  return handles;
}

void OnExit(std::function<void(std::uint32_t)> hook) {
  TheState().exitHook = std::move(hook);
}

}  // namespace fake

namespace os {

using fake::Call;
using fake::CallRecord;

Handle CreateFileA(const char* path, std::uint32_t access, std::uint32_t shareMode,
                   const SecurityAttributes* security, std::uint32_t disposition,
                   std::uint32_t attributes, Handle /*templateFile*/) {
  fake::State& s = fake::TheState();
  CallRecord record = fake::Record(Call::createFile, invalidHandle, path);
  record.access = access;
  record.shareMode = shareMode;
  record.disposition = disposition;
  record.attributes = attributes;
  record.inheritable = security != nullptr && security->inheritHandle;
  record.hasSecurityDescriptor = security != nullptr && security->securityDescriptor != nullptr;
  record.succeeded = false;

  std::uint32_t error = 0;
  Handle failedHandle = invalidHandle;
  auto found = s.files.find(path);
  const bool inUse = std::any_of(s.open.begin(), s.open.end(),
                                 [&](const auto& entry) { return entry.second.name == path; });
  // The scripted fault is asked first, so it counts every open and its code wins over an error the
  // open would have met anyway.
  if (fake::Faulted(Call::createFile)) {
    error = s.fault.error;
    failedHandle = s.fault.failedHandle;
  } else if (found != s.files.end() && found->second.isDirectory) {
    error = errorAccessDenied;
  } else if (inUse && shareMode == 0) {
    error = errorSharingViolation;
  } else if (found == s.files.end() && disposition == openExisting) {
    error = errorFileNotFound;
  }
  // The code alone marks a failure here, so a scripted open fault needs a nonzero one. Returning
  // before the files are touched keeps the old contents when a createAlways fails.
  if (error != 0) {
    s.lastError = error;
    record.handle = failedHandle;
    s.calls.push_back(record);
    return failedHandle;
  }
  if (disposition == createAlways) {
    s.files[path] = fake::FileEntry{};
  }
  const Handle handle = s.nextHandle++;
  s.open[handle] = fake::OpenFile{path, 0};
  record.handle = handle;
  record.succeeded = true;
  s.calls.push_back(record);
  return handle;
}

std::int64_t ReadBytes(Handle handle, void* bytes, std::uint32_t count) {
  fake::State& s = fake::TheState();
  CallRecord record = fake::Record(Call::readFile, handle);
  record.count = count;
  if (fake::Faulted(Call::readFile)) {
    s.lastError = s.fault.error;
    record.succeeded = false;
    s.calls.push_back(record);
    return -1;
  }
  const std::string* source = nullptr;
  std::size_t* position = nullptr;
  auto open = s.open.find(handle);
  if (open != s.open.end()) {
    source = &s.files[open->second.name].bytes;
    position = &open->second.position;
  } else if (handle == fake::stdInput) {
    source = &s.stdBytes[fake::stdInput];
    position = &s.stdInputPosition;
  } else {
    s.lastError = errorInvalidHandle;
    record.succeeded = false;
    s.calls.push_back(record);
    return -1;
  }
  // The file can be emptied through another open while this handle keeps its position. With size 0
  // and position 10 the clamp gives 0 available, where a plain subtraction would wrap to a huge
  // count.
  const std::size_t available = source->size() - std::min(*position, source->size());
  std::size_t taken = std::min<std::size_t>(available, count);
  // With 10 bytes available, 8 asked for and a limit of 3, the read delivers 3 and the rest stays
  // for the next one.
  if (s.readsMade < s.readLimits.size() && s.readLimits[s.readsMade] != 0) {
    taken = std::min<std::size_t>(taken, s.readLimits[s.readsMade]);
  }
  // Failed reads have returned by now, so they use up no limit; a read of 0 bytes at the end does.
  ++s.readsMade;
  std::memcpy(bytes, source->data() + *position, taken);
  *position += taken;
  record.result = static_cast<std::uint32_t>(taken);
  s.calls.push_back(record);
  return static_cast<std::int64_t>(taken);
}

// No fake read is interrupted: a failure stands, with its code for GetLastError.
std::int64_t FinishRead(Handle /*handle*/, void* /*bytes*/, std::uint32_t /*count*/) {
  return -1;
}

bool WriteFile(Handle handle, const void* bytes, std::uint32_t count, std::uint32_t* countWritten) {
  fake::State& s = fake::TheState();
  CallRecord record = fake::Record(Call::writeFile, handle);
  record.count = count;
  *countWritten = 0;
  std::uint32_t accepted = count;
  if (fake::Faulted(Call::writeFile)) {
    // A negative acceptBytes means a real failure; 0 or more means a short write that still
    // reports success, even one of 0 bytes.
    if (s.fault.acceptBytes < 0) {
      s.lastError = s.fault.error;
      record.succeeded = false;
      s.calls.push_back(record);
      return false;
    }
    accepted = std::min<std::uint32_t>(count, static_cast<std::uint32_t>(s.fault.acceptBytes));
  }
  const char* from = static_cast<const char*>(bytes);
  auto open = s.open.find(handle);
  if (open != s.open.end()) {
    std::string& target = s.files[open->second.name].bytes;
    // Overwrites in place and grows the file at its end: 2 bytes at position 2 of "abcdef" replace
    // "cd". The clamp is needed because replace throws when the position lies past the end.
    target.replace(std::min(open->second.position, target.size()), accepted, from, accepted);
    open->second.position += accepted;
  } else if (handle == fake::stdOutput || handle == fake::stdError) {
    s.stdBytes[handle].append(from, accepted);
  } else {
    // Reached for a closed or unknown handle, and for standard input, which takes no writes.
    s.lastError = errorInvalidHandle;
    record.succeeded = false;
    s.calls.push_back(record);
    return false;
  }
  *countWritten = accepted;
  record.result = accepted;
  s.calls.push_back(record);
  return true;
}

void CloseHandle(Handle handle) {
  fake::State& s = fake::TheState();
  s.calls.push_back(fake::Record(Call::closeHandle, handle));
  // Standard handles are not in this map, so closing one is recorded but leaves it usable.
  s.open.erase(handle);
}

std::uint32_t GetFileType(Handle handle) {
  fake::State& s = fake::TheState();
  s.calls.push_back(fake::Record(Call::getFileType, handle));
  if (fake::IsStandard(handle)) {
    return s.stdCharDevice[handle] ? fileTypeChar : fileTypePipe;
  }
  return s.open.count(handle) != 0 ? fileTypeDisk : fileTypeUnknown;
}

// Successful calls do not clear the code, so it means something only right after a failure. This
// query is not recorded.
std::uint32_t GetLastError() {
  return fake::TheState().lastError;
}

Handle GetStdHandle(std::uint32_t which) {
  // The record's handle field holds the requested id here, not the handle returned.
  fake::TheState().calls.push_back(fake::Record(Call::getStdHandle, which));
  switch (which) {
    case stdInputHandleId:
      return fake::stdInput;
    case stdOutputHandleId:
      return fake::stdOutput;
    case stdErrorHandleId:
      return fake::stdError;
    default:
      return invalidHandle;
  }
}

void StartProcess() {}

void ExitProcess(std::uint32_t exitCode) {
  fake::State& s = fake::TheState();
  // The hook has to leave by other means than returning, such as an exception; if it returns, or
  // none is set, the abort below ends the process.
  if (s.exitHook) {
    s.exitHook(exitCode);
  }
  std::abort();
}

// Addresses pass through unchanged, so under the fake link-time and run-time addresses are the
// same.
std::uintptr_t LinkTimeAddress(std::uintptr_t runTimeAddress) {
  return runTimeAddress;
}

// The filter is dropped, so a real fault under the fake never reaches it.
void SetUnhandledExceptionFilter(FaultFilter) {}

}  // namespace os
