// The run-time frame around the program body: process entry, start-up, the check after each
// text-file operation, run-time errors with their report, processor faults and the exit.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "textfile/textfile.h"

using Body = void (*)();

// The process entry: registers the fault filter and calls the body once, with an empty caller
// link. The body ends in EndProgram or in a run-time error, so this never returns.
[[noreturn]] void RunProgram(Body body);

// The body's first call: the start-up steps of the three modules, in order.
void StartProgram();

// The body's last call: the exit sequence, without a report, exit code 0.
[[noreturn]] void EndProgram();

// Records a run-time error and ends the process through the exit sequence. It returns only into
// the guard of the back-trace walk, when a frame it reads is damaged.
[[noreturn]] void RunError(std::uint16_t number, std::uintptr_t address, std::uintptr_t frame);

// The failing half of CheckIo, out of line: takes and clears the pending number and raises the
// run-time error at the place where its caller resumes, in its caller's frame.
[[gnu::noinline]] void CheckIoFailed();

// Called after every text-file operation but AssignText; all a successful check costs is the
// test. It is a macro, not an inline function, so that its code belongs to the caller's own
// source line and its frame is the caller's. The address a report names is the one just behind
// the call, where the caller would resume; the one-byte no-op placed there belongs to the
// check's line too, so that plain addr2line on that address names the line of the failing check
// itself, not the code that follows it (a statement after it, or a reading step inlined there).
// The no-op also keeps the compiler from turning the call into a jump that would leave the
// caller's frame.
#define CheckIo()                            \
  do {                                       \
    if (pendingIoResult != 0) [[unlikely]] { \
      CheckIoFailed();                       \
      asm volatile("nop");                   \
    }                                        \
  } while (false)

// The process's unhandled-fault filter.
os::FaultAnswer FilterFault(os::FaultRecord& record, os::ThreadContext& context);

// Attaches a standard text file to a handle, without any operating-system open.
void AttachStandardFile(TextFile& file, TextMode mode, Handle handle);

// The standard text files; only reportOutput is ever written, with the run-time error report.
extern TextFile consoleInput;
extern TextFile consoleOutput;
extern TextFile errorOutput;
extern TextFile reportOutput;
extern TextFile standardError;

// The values of the last run-time error.
extern std::uint16_t errorNumber;
extern std::uintptr_t errorAddress;
extern std::uintptr_t errorFrame;
extern std::uint32_t exitCode;

// Writes the back-trace lines of the report into `output`, walking the frames from `frame`.
void WriteBackTrace(TextFile& output, std::uintptr_t frame);
