// Shared by the files of runtime/ only.
#pragma once

// The finalisation steps of the completed modules, from the last one to the first.
void FinaliseModules();

// The run-time error report, written into reportOutput.
void WriteReport();

// The guard of the back-trace walk: while it is active, RunError continues here instead of
// starting a second exit.
bool BackTraceGuardActive();
[[noreturn]] void ContinueAtBackTraceGuard();
