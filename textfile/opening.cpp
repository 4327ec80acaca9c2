// Opening, re-opening and closing a record.
#include "textfile/textfile.h"

void ResetText(TextFile& file) {
  if (pendingIoResult != 0) {
    return;
  }
  OpenInMode(file, TextMode::Reading);
}

void RewriteText(TextFile& file) {
  if (pendingIoResult != 0) {
    return;
  }
  OpenInMode(file, TextMode::Writing);
}

// The common open step. A record that is open is closed first, so re-opening a file for reading
// obtains a new handle and starts over at its first byte with an empty buffer.
void OpenInMode(TextFile& file, TextMode requested) {
  switch (file.mode) {
    case TextMode::Closed:
      break;
    case TextMode::Reading:
    case TextMode::Writing:
      CloseText(file);
      break;
    default:
      pendingIoResult = fileNotAssigned;
      return;
  }
  file.mode = requested;
  file.bufferPos = 0;
  file.bufferEnd = 0;
  StoreStopByte(file);
  file.openHandler(file);
  if (pendingIoResult != 0) {
    file.mode = TextMode::Closed;
  }
}

// The open handler of every record bound by AssignText. The handlers are installed whether or
// not the operating system granted the open.
void OpenTextHandle(TextFile& file) {
  const bool forWriting = file.mode == TextMode::Writing;
  OsOpen(file, forWriting);
  file.closeHandler = ReleaseTextHandle;
  file.flushHandler = nullptr;
  if (!forWriting) {
    file.inOutHandler = FillBuffer;
    return;
  }
  file.inOutHandler = FlushBuffer;
  if (pendingIoResult == 0 && IsCharDevice(file.handle)) {
    // Output to a console reaches it at the end of every statement.
    file.flushHandler = FlushBuffer;
  }
}

void CloseText(TextFile& file) {
  if (pendingIoResult != 0) {
    return;
  }
  if (file.mode != TextMode::Reading && file.mode != TextMode::Writing) {
    pendingIoResult = fileNotOpen;
    return;
  }
  if (file.mode == TextMode::Writing) {
    file.inOutHandler(file);  // a failed write leaves 101, and the close goes on
  }
  if (file.handle != stdInputHandle && file.handle != stdOutputHandle &&
      file.handle != stdErrorHandle) {
    file.closeHandler(file);
  }
  file.mode = TextMode::Closed;
  file.bufferPos = 0;
  file.bufferEnd = 0;
}

void ReleaseTextHandle(TextFile& file) {
  OsClose(file.handle);
  file.handle = invalidHandle;
}
