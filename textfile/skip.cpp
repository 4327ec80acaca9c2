// Lines passed over, as many ReadLineEnd would pass them one at a time: each LF ends a line, and
// so does a CR with a LF behind it. A buffer-full that holds fewer line ends than are still to
// be passed, and no 26 and no CR without a LF behind it, is passed whole: its LFs are counted
// and the buffer is refilled, the read that the rules make as they take its last byte (or, when
// that byte is a LF, at the start of the next ReadLineEnd, with nothing in between); a whole one,
// 256 bytes from its first on, which most are, is tallied in a fixed number of steps, by its LFs
// alone while the file shows no CR. In the
// buffer-full where the count is reached, the LFs are found one 16-byte chunk at a time. A line
// with an odd byte in it is left to ReadLineEnd. A CR in the last byte is one, as the refill
// that ReadLineEnd makes behind it decides whether a LF follows; when it is the only one, its
// line is passed as ReadLineEnd passes it: the CR taken, the refill, and a LF that it brings.
#include "textfile/line_tally.h"
#include "textfile/textfile.h"

namespace {

constexpr std::uint8_t lineFeed = 10;

// Takes the LFs whose bits `lineFeeds` holds, those of the chunk at `at`, lowest first, until
// `left` comes to 0: then bufferPos goes just past the last one taken, and the result is true.
bool TakeLineFeeds(TextFile& file, std::int32_t at, std::uint32_t lineFeeds, std::int64_t& left) {
  for (; lineFeeds != 0; lineFeeds &= lineFeeds - 1) {  // the lowest bit cleared
    if (--left == 0) {
      file.bufferPos = at + __builtin_ctz(lineFeeds) + 1;
      return true;
    }
  }
  return false;
}

// Passes up to `count` (1 or more) lines within the valid bytes of the buffer, one chunk at a
// time; returns how many, with bufferPos just past the last of them.
std::int64_t SkipLinesInChunks(TextFile& file, std::int64_t count) {
  const std::uint8_t* buffer = BufferBytes(file);
  const std::int32_t end = file.bufferEnd;
  std::int64_t left = count;
  for (std::int32_t at = file.bufferPos; at < end; at += byteclass::chunkSize) {
    const std::uint32_t valid = end - at >= byteclass::chunkSize ? 0xFFFF : (1u << (end - at)) - 1;
    std::uint32_t lineFeeds = byteclass::Equal(byteclass::LoadChunk(buffer + at), lineFeed) & valid;
    const std::uint32_t odd = byteclass::OddLineEndBytes(buffer + at) & valid;
    if (odd != 0) {
      lineFeeds &= (odd & (0u - odd)) - 1;  // only the LFs in front of the first odd byte
    }
    if (TakeLineFeeds(file, at, lineFeeds, left)) {
      return count;
    }
    if (lineFeeds != 0) {
      file.bufferPos = at + 32 - __builtin_clz(lineFeeds);  // past the last of them
    }
    if (odd != 0) {
      break;
    }
  }
  return count - left;
}

// Passes `count` (1 or more) LFs from bufferPos on: bufferPos goes just past the last of them.
// The valid bytes hold that many, with no odd byte in front of the last one, so the walk ends
// in front of the stop byte and the stale bytes behind it.
void PassLineFeeds(TextFile& file, std::int64_t count) {
  const std::uint8_t* buffer = BufferBytes(file);
  std::int32_t at = file.bufferPos;
  while (!TakeLineFeeds(file, at, byteclass::Equal(byteclass::LoadChunk(buffer + at), lineFeed),
                        count)) {
    at += byteclass::chunkSize;
  }
}

// TallyLines for the runs that are no whole buffer-full: the rest of one behind bufferPos, a
// short read's or the last one's bytes, and the bytes in front of a CR in the last byte. Out of
// line, so that its constants are not kept, and reloaded behind every refill, by the loop over
// whole buffer-fulls.
[[gnu::noinline]] std::int32_t TallyRestOfBuffer(const std::uint8_t* bytes, std::int32_t count) {
  return byteclass::TallyLines(bytes, count);
}

// Whether a whole buffer-full that a skip tallied held a byte of 13 to 26 (mostly a CR): from
// then on every skip tallies whole buffer-fulls with TallyBufferFull at once, as in a file of CR
// LF lines the tally of LFs alone would only find a CR in each and leave it to TallyBufferFull.
// Until then they are tallied by their LFs alone, and TallyBufferFull decides the one where that
// finds such a byte. Which tally runs changes only how fast a skip is, never what it does.
bool carriageReturns = false;

// TallyLineFeedBufferFull out of line: inline, the compiler shares its loads with those of
// TallyBufferFull behind it and takes all sixteen chunks in front of either.
[[gnu::noinline]] std::int32_t TallyLineFeeds(const std::uint8_t* bytes) {
  return byteclass::TallyLineFeedBufferFull(bytes);
}

// What PassLinesToOddByte leaves: the lines still to be passed, and whether the skip ends.
struct LinesLeft {
  std::int64_t left;
  bool skipEnds;
};

// Passes up to `left` (1 or more) lines from bufferPos on in a buffer-full that holds a byte
// that needs the rules. When that byte is a CR in the last byte and the only one, the lines in
// front of it and its own line too, with the refill behind the CR and a LF that it brings (or,
// in front of a whole buffer-full, counts that LF with the others of the new buffer-full); the
// skip then goes on in the new buffer-full. It ends here when no line is left to pass, when the
// line with the odd byte is left to ReadLineEnd, or when the refill brought no bytes past that
// LF: none at the end of the file or in a failed read (left pending), or only the LF, when the
// next refill is the next ReadLineEnd's.
[[gnu::noinline]] LinesLeft PassLinesToOddByte(TextFile& file, std::int64_t left) {
  const std::int32_t pos = file.bufferPos;
  const std::int32_t rest = file.bufferEnd - pos;
  const std::uint8_t* const bytes = BufferBytes(file) + pos;
  const std::int32_t inFront = rest > 0 && bytes[rest - 1] == 13
                                   ? TallyRestOfBuffer(bytes, rest - 1)
                                   : byteclass::irregularLines;
  if (inFront == byteclass::irregularLines) {
    return {left - SkipLinesInChunks(file, left), true};
  }
  if (inFront >= left) {
    PassLineFeeds(file, left);
    return {0, true};
  }
  file.bufferPos = file.bufferEnd;
  file.inOutHandler(file);
  if (left - inFront > 1 && file.bufferEnd - file.bufferPos == textBufferSize &&
      BufferBytes(file)[file.bufferPos] == lineFeed) {
    // Lines are left behind the CR's: the LF that ends it stays in front of a whole buffer-full,
    // to be counted with its other LFs, so that the skip goes on with the whole buffer-full's
    // tally.
    return {left - inFront, false};
  }
  left -= inFront + 1;  // and the CR's line
  ReadLineEndAfterRefill(file);
  return {left, left == 0 || file.bufferPos == file.bufferEnd};
}

}  // namespace

std::int64_t SkipLines(TextFile& file, std::int64_t count) {
  if (count <= 0 || !ReadyForLineSteps(file)) {
    return 0;
  }
  if (file.bufferPos >= file.bufferEnd) {
    // Nothing left in the buffer: the refill that a ReadLineEnd makes first.
    file.inOutHandler(file);
    if (file.bufferEnd == 0) {
      return 1;  // the end of the file or a failed read: the line the refill came in is over
    }
  }
  const std::uint8_t* const buffer = BufferBytes(file);
  std::int64_t left = count;
  for (;;) {
    const std::int32_t pos = file.bufferPos;
    const std::int32_t rest = file.bufferEnd - pos;
    std::int32_t lineFeeds;
    if (rest == textBufferSize) {
      // Only a whole buffer-full holds 256.
      lineFeeds = carriageReturns ? byteclass::irregularLines : TallyLineFeeds(buffer);
      if (lineFeeds == byteclass::irregularLines) {
        carriageReturns = true;
        lineFeeds = byteclass::TallyBufferFull(buffer);
      }
    } else if (rest != 0) {
      lineFeeds = TallyRestOfBuffer(buffer + pos, rest);
    } else {
      // The refill behind the last buffer-full brought no bytes, at the end of the file or in a
      // failed read: the line it came in is over.
      return count - left + 1;
    }
    // Taken as unsigned, irregularLines (-1) is above every count: one comparison sends it out
    // of the loop with a count that reaches `left`.
    if (static_cast<std::uint64_t>(lineFeeds) >= static_cast<std::uint64_t>(left)) [[unlikely]] {
      if (lineFeeds != byteclass::irregularLines) {
        PassLineFeeds(file, left);
        return count;
      }
      const LinesLeft passed = PassLinesToOddByte(file, left);
      left = passed.left;
      if (passed.skipEnds) {
        return count - left;
      }
      continue;
    }
    left -= lineFeeds;
    file.bufferPos = file.bufferEnd;  // every byte is taken
    file.inOutHandler(file);
  }
}
