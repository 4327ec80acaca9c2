// The process entry.
#include "runtime/runtime.h"

void RunProgram(ProgramBody body) {
  os::StartProcess();
  os::SetUnhandledExceptionFilter(FilterFault);
  os::CallWithEmptyCallerLink(body);
}
