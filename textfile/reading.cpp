// Free-format reading of integers and line ends out of the record's 256-byte buffer.
//
// The buffer is refilled by one read of at most 256 bytes exactly when the byte-by-byte rules
// say: as soon as its last byte is taken (but not after the LF that ends a line skip), or at the
// start of the next operation. The loops below take whole runs of bytes at a time and call the
// refill at those same moments, so the reads the operating system sees are the same.
#include <cstring>

#include "textfile/scan.h"
#include "textfile/textfile.h"

namespace {

constexpr std::uint8_t ctrlZ = 26;  // ends the readable text until the file is opened again
constexpr std::uint8_t lineFeed = 10;
constexpr std::int32_t maxTokenLength = 255;

bool HasCurrentByte(const TextFile& file) {
  return file.bufferPos < file.bufferEnd;
}

}  // namespace

// One read of the host's, in the common case: the rest of a read that does not succeed at once
// is out of line, and takes the record's handle, buffer and size again from the record.
void FillBuffer(TextFile& file) {
  std::int64_t count =
      os::ReadBytes(file.handle, file.buffer, static_cast<std::uint32_t>(file.bufferSize));
  if (count < 0) [[unlikely]] {
    count = FinishFailedRead(file);
  }
  file.bufferEnd = static_cast<std::int32_t>(count);
  file.bufferPos = 0;
  // At the count as the read gave it (0 to 256), the place bufferEnd holds: that index is not
  // widened again from bufferEnd, one instruction less a read.
  StoreStopByte(file, count);
}

namespace {

// EnsureReadable, SkipBlanks and GatherToken, written once and inline, so that the rules' read of
// a number or a line end that a refill splits (once per buffer-full) is not a chain of calls.
[[gnu::always_inline]] inline bool Readable(TextFile& file) {
  if (pendingIoResult != 0) {
    return false;
  }
  switch (file.mode) {
    case TextMode::Reading:
      if (file.bufferPos >= file.bufferEnd) {
        file.inOutHandler(file);
      }
      return true;  // also at the end of the file, and when the refill failed
    case TextMode::Writing:
      pendingIoResult = fileNotOpenForInput;
      return false;
    default:
      pendingIoResult = fileNotOpen;
      return false;
  }
}

}  // namespace

bool TakeByte(TextFile& file, ShortText& text, std::int32_t maxLength) {
  if (!HasCurrentByte(file) || file.buffer[file.bufferPos] == ctrlZ) {
    return false;
  }
  if (text.length < maxLength && text.length < maxTokenLength) {
    text.bytes[text.length++] = file.buffer[file.bufferPos];
  }
  if (++file.bufferPos >= file.bufferEnd) {
    file.inOutHandler(file);
  }
  return true;
}

bool EnsureReadable(TextFile& file) {
  return Readable(file);
}

namespace {

[[gnu::always_inline]] inline bool PassBlanks(TextFile& file) {
  if (!HasCurrentByte(file) || file.buffer[file.bufferPos] == ctrlZ) {
    return false;
  }
  for (;;) {
    const std::int32_t end = file.bufferEnd;
    const std::int32_t pos = fast::PastBlanks(file.buffer, file.bufferPos, end);
    file.bufferPos = pos;
    if (pos < end) {
      return true;  // a byte above 32, or a 26
    }
    file.inOutHandler(file);  // the last buffered byte was a blank and is taken
    if (!HasCurrentByte(file)) {
      return true;
    }
  }
}

}  // namespace

bool SkipBlanks(TextFile& file) {
  return PassBlanks(file);
}

namespace {

// The bytes of a token from the current one on, onto those `token` holds, until a blank or a 26
// ends it or it is full; refills as the last buffered byte is taken.
[[gnu::always_inline]] inline void GatherRest(TextFile& file, ShortText& token, std::int32_t max) {
  while (token.length < max && HasCurrentByte(file)) {
    const std::int32_t pos = file.bufferPos;
    const std::int32_t end = file.bufferEnd;
    const std::int32_t room = max - token.length;
    const std::int32_t limit = end - pos < room ? end : pos + room;
    const std::int32_t stop = scan::FindByteAtMost32(file.buffer, pos, limit);
    std::memcpy(token.bytes + token.length, file.buffer + pos,
                static_cast<std::size_t>(stop - pos));
    token.length = static_cast<std::uint8_t>(token.length + (stop - pos));
    file.bufferPos = stop;
    if (stop < end) {
      return;  // a blank or a 26 ends the token, or the token is full
    }
    file.inOutHandler(file);  // the last buffered byte is taken
  }
}

[[gnu::always_inline]] inline void Gather(TextFile& file, ShortText& token,
                                          std::int32_t maxLength) {
  const std::int32_t max = maxLength < maxTokenLength ? maxLength : maxTokenLength;
  // The first byte is taken whatever it is, 26 aside; when it is above 32 and there is room, the
  // run below takes it along with the bytes behind it.
  if (token.length >= max || !HasCurrentByte(file) || file.buffer[file.bufferPos] <= 32) {
    if (!TakeByte(file, token, max)) {
      return;
    }
  }
  GatherRest(file, token, max);
}

// ParseInteger's two steps, the common token's conversion inline, and the token's value or 106.
[[gnu::always_inline]] inline void ConvertToken(const ShortText& token, std::int32_t& target) {
  std::int32_t value;
  std::int32_t errorPosition = 0;
  if (!fast::PlainDecimalValue(token.bytes, token.length, value)) {
    ParseIntegerByRules(token.bytes, token.length, value, errorPosition);
  }
  target = value;
  if (errorPosition != 0) {
    pendingIoResult = invalidNumber;
  }
}

}  // namespace

void GatherToken(TextFile& file, ShortText& token, std::int32_t maxLength) {
  Gather(file, token, maxLength);
}

void ReadIntegerByRules(TextFile& file, std::int32_t& target) {
  target = 0;
  if (!Readable(file)) {
    return;
  }
  if (!PassBlanks(file)) {
    return;  // end of the file or a 26: 0, and no failure
  }
  if (!HasCurrentByte(file) || file.buffer[file.bufferPos] == ctrlZ) {
    return;
  }
  // Whole plain numbers are read inline; what comes here is mostly a token that a refill splits,
  // so it is always gathered into a token of its own.
  ShortText token;
  token.length = 0;
  Gather(file, token, maxTokenLength);
  ConvertToken(token, target);
}

// The refill came in the blanks in front of the number, or in its bytes; the rules go on from
// there as ReadIntegerByRules does past that refill.
void ReadIntegerAfterRefill(TextFile& file, const SplitToken& split, std::int32_t& target) {
  target = 0;
  ShortText token;
  token.length = static_cast<std::uint8_t>(split.length);
  std::memcpy(token.bytes, split.bytes, static_cast<std::size_t>(split.length));
  if (token.length == 0) {
    if (!PassBlanks(file) || !HasCurrentByte(file) || file.buffer[file.bufferPos] == ctrlZ) {
      return;  // end of the file, a failed refill or a 26: 0, and what the refill left
    }
    Gather(file, token, maxTokenLength);
  } else {
    GatherRest(file, token, maxTokenLength);
  }
  ConvertToken(token, target);
}

void ReadLineEndAfterRefill(TextFile& file) {
  if (HasCurrentByte(file) && file.buffer[file.bufferPos] == lineFeed) {
    ++file.bufferPos;
  }
}

// Passes over the rest of the current line and its line end: LF, CR LF or a lone CR. A CR LF
// split between two buffer-fulls is one line end; a 26 stops the skip in front of it.
void ReadLineEndByRules(TextFile& file) {
  if (!Readable(file)) {
    return;
  }
  for (;;) {
    const std::int32_t end = file.bufferEnd;
    std::int32_t pos = file.bufferPos;
    if (pos >= end) {
      return;  // end of the file
    }
    pos = scan::FindLineEndOrCtrlZ(file.buffer, pos, end);
    if (pos == end) {
      file.bufferPos = end;
      file.inOutHandler(file);  // the last buffered byte is taken
      continue;
    }
    const std::uint8_t b = file.buffer[pos];
    if (b == ctrlZ) {
      file.bufferPos = pos;
      return;
    }
    file.bufferPos = pos + 1;
    if (b == lineFeed) {
      return;  // no refill here: the next operation asks for one
    }
    if (file.bufferPos >= end) {
      file.inOutHandler(file);
      if (!HasCurrentByte(file)) {
        return;
      }
    }
    if (file.buffer[file.bufferPos] == lineFeed) {
      ++file.bufferPos;
    }
    return;
  }
}
