// The process-wide values of the text files.
#include "textfile/textfile.h"

// One thread does all the file operations, so one pending result serves the whole process.
std::uint16_t pendingIoResult = 0;

Handle stdInputHandle = invalidHandle;
Handle stdOutputHandle = invalidHandle;
Handle stdErrorHandle = invalidHandle;
