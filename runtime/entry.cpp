// The process entry.
#include "runtime/runtime.h"

// Sets up the process and fault filter first, since the body never returns.
void RunProgram(Body body) {
  os::StartProcess();
  os::SetUnhandledExceptionFilter(FilterFault);
  os::CallWithEmptyCallerLink(body);
}
