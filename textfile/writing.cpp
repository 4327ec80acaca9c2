// Buffered output into a record open for writing. Bytes wait in the 256-byte buffer and reach
// the operating system in one write each time it overflows (pieces of exactly 256 bytes), when
// the file is flushed or closed, and, on a character device, at the end of every statement.
#include <cstring>

#include "textfile/textfile.h"

namespace {

// The mode test of the writing operations; false (with the number left) when they may not write.
bool MayWrite(TextFile& file) {
  if (file.mode == TextMode::Writing) {
    return true;
  }
  pendingIoResult = file.mode == TextMode::Reading ? fileNotOpenForOutput : fileNotOpen;
  return false;
}

// Copies `count` bytes into the buffer, handing a full buffer over only when more bytes come.
// `source` is the start of the bytes, or null for blanks.
void PutBytes(TextFile& file, const std::uint8_t* source, std::int32_t count) {
  std::int32_t free = file.bufferSize - file.bufferPos;
  while (count > free) {
    if (source != nullptr) {
      std::memcpy(file.buffer + file.bufferPos, source, static_cast<std::size_t>(free));
      source += free;
    } else {
      std::memset(file.buffer + file.bufferPos, ' ', static_cast<std::size_t>(free));
    }
    file.bufferPos += free;
    count -= free;
    file.inOutHandler(file);
    free = file.bufferSize - file.bufferPos;
  }
  if (count > 0) {
    if (source != nullptr) {
      std::memcpy(file.buffer + file.bufferPos, source, static_cast<std::size_t>(count));
    } else {
      std::memset(file.buffer + file.bufferPos, ' ', static_cast<std::size_t>(count));
    }
    file.bufferPos += count;
  }
}

}  // namespace

// The writing handler: one write of every waiting byte. A failed or short write leaves 101,
// whatever the operating system's own code; the bytes it did not take are dropped.
void FlushBuffer(TextFile& file) {
  if (file.bufferPos == 0) {
    return;
  }
  const std::uint32_t count = static_cast<std::uint32_t>(file.bufferPos);
  if (OsWrite(file.handle, file.buffer, count) != count) {
    pendingIoResult = writeFailed;
  }
  file.bufferPos = 0;
}

// Once begun, the bytes are copied whole, even when a hand-over fails on the way.
void WriteBytes(TextFile& file, const std::uint8_t* bytes, std::int32_t count) {
  PutBytes(file, bytes, count);
}

void WriteBlanks(TextFile& file, std::int32_t count) {
  PutBytes(file, nullptr, count);
}

void WriteString(TextFile& file, const ShortText& text, std::int32_t width) {
  if (pendingIoResult != 0 || !MayWrite(file)) {
    return;
  }
  if (width > text.length) {
    WriteBlanks(file, width - text.length);
  }
  WriteBytes(file, text.bytes, text.length);
}

// Ends an output statement without a line end; on a disk file it does nothing at all.
void WriteEnd(TextFile& file) {
  if (file.flushHandler != nullptr) {
    file.flushHandler(file);
  }
}

void WriteLineEnd(TextFile& file) {
  if (pendingIoResult != 0 || !MayWrite(file)) {
    return;
  }
  WriteBytes(file, file.lineEnd + 1, file.lineEnd[0]);
  if (file.flushHandler != nullptr) {
    file.flushHandler(file);
  }
}

void FlushText(TextFile& file) {
  if (pendingIoResult != 0 || !MayWrite(file)) {
    return;
  }
  file.inOutHandler(file);
}
