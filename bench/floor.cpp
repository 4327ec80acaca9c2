// The floor: exactly the operating-system calls a run of dunmar makes on a given input, and no
// parsing. Each pass opens the input as dunmar does, reads 256 bytes at a time until it holds
// the bytes the pass uses, and closes it; then the result file is created, written and closed.
//   floor COUNT PASS1_END PASS_END    (offsets just past the last byte a pass takes)
#include <cstdlib>
#include <initializer_list>

#include "platform/platform.h"
#include "textfile/textfile.h"

namespace {

// Reads as the text files read: whole buffer-fulls, until `end` bytes are in.
void ReadPass(TextFile& file, long end) {
  long have = 0;
  while (have < end) {
    FillBuffer(file);
    if (file.bufferEnd == 0) {
      return;
    }
    have += file.bufferEnd;
  }
}

os::FaultAnswer DeclineEveryFault(os::FaultRecord&, os::ThreadContext&) {
  return os::FaultAnswer::decline;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    return 64;
  }
  const long count = std::atol(argv[1]);
  const long passEnd = std::atol(argv[3]);
  os::StartProcess();
  os::SetUnhandledExceptionFilter(DeclineEveryFault);  // the fault handlers' set-up calls
  stdInputHandle = os::GetStdHandle(os::stdInputHandleId);
  stdOutputHandle = os::GetStdHandle(os::stdOutputHandleId);
  stdErrorHandle = os::GetStdHandle(os::stdErrorHandleId);
  // The standard files' character-device tests at start-up.
  for (Handle handle : {stdOutputHandle, stdErrorHandle, stdOutputHandle, stdErrorHandle}) {
    (void)IsCharDevice(handle);
  }
  TextFile input;
  AssignText(input, "C:\\work\\E\\dunmar.in");
  ResetText(input);
  for (long pass = 1; pass < count; ++pass) {
    ReadPass(input, passEnd);
    ResetText(input);
  }
  if (count < 2) {
    ReadPass(input, 1);
  }
  CloseText(input);
  TextFile output;
  AssignText(output, "C:\\work\\E\\dunmar.out");
  RewriteText(output);
  const ShortText zero{1, {'0'}};
  WriteString(output, zero, 0);
  CloseText(output);
  os::ExitProcess(pendingIoResult);
}
