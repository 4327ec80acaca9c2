// Lines passed over, as many ReadLineEnd would pass them one at a time: each LF ends a line, and
// so does a CR with a LF behind it. A buffer-full that holds fewer line ends than are still to
// be passed, and no 26 and no CR without a LF behind it, is passed whole: its LFs are counted
// and the buffer is refilled, the read that the rules make as they take its last byte (or, when
// that byte is a LF, at the start of the next ReadLineEnd, with nothing in between). In the
// buffer-full where the count is reached, the LFs are found one 16-byte chunk at a time, and a
// line with an odd byte in it is left to ReadLineEnd.
#include "textfile/textfile.h"

namespace {

constexpr std::uint8_t lineFeed = 10;
constexpr std::uint8_t carriageReturn = 13;
constexpr std::uint8_t ctrlZ = 26;

// The number of bits set in `bits` (at most 16 here), without the processor's own instruction,
// which not every x86-64 processor has: the bits are summed in pairs, then in groups of four,
// then of eight, and the multiplication adds the bytes into the top one.
std::int32_t BitCount(std::uint32_t bits) {
  bits -= (bits >> 1) & 0x55555555;
  bits = (bits & 0x33333333) + ((bits >> 2) & 0x33333333);
  bits = (bits + (bits >> 4)) & 0x0F0F0F0F;
  return static_cast<std::int32_t>((bits * 0x01010101) >> 24);
}

// The first `count` LF bits of `lineFeeds` are passed: the offset just past the last of them.
// `lineFeeds` has at least `count` bits set, and count is 1 to 16.
std::int32_t PastLineFeeds(std::uint32_t lineFeeds, std::int64_t count) {
  for (std::int64_t i = 1; i < count; ++i) {
    lineFeeds &= lineFeeds - 1;  // clears the lowest bit
  }
  return __builtin_ctz(lineFeeds) + 1;
}

// Passes up to `count` (1 or more) lines within the valid bytes of the buffer, one chunk at a
// time; returns how many, with bufferPos just past the last of them.
std::int64_t SkipLinesInChunks(TextFile& file, std::int64_t count) {
  const std::uint8_t* buffer = BufferBytes(file);
  const std::int32_t end = file.bufferEnd;
  std::int64_t passed = 0;
  for (std::int32_t at = file.bufferPos; at < end; at += byteclass::chunkSize) {
    const byteclass::Chunk chunk = byteclass::LoadChunk(buffer + at);
    const std::uint32_t valid = end - at >= byteclass::chunkSize ? 0xFFFF : (1u << (end - at)) - 1;
    std::uint32_t lineFeeds = byteclass::Equal(chunk, lineFeed) & valid;
    const std::uint32_t loneReturns =
        byteclass::Equal(chunk, carriageReturn) &
        ~byteclass::Equal(byteclass::LoadChunk(buffer + at + 1), lineFeed);
    const std::uint32_t odd = (loneReturns | byteclass::Equal(chunk, ctrlZ)) & valid;
    if (odd != 0) {
      lineFeeds &= (odd & (0u - odd)) - 1;  // only the LFs in front of the first odd byte
    }
    const std::int32_t found = BitCount(lineFeeds);
    if (found >= count - passed) {
      file.bufferPos = at + PastLineFeeds(lineFeeds, count - passed);
      return count;
    }
    if (found != 0) {
      passed += found;
      file.bufferPos = at + 32 - __builtin_clz(lineFeeds);  // past the last of them
    }
    if (odd != 0) {
      break;
    }
  }
  return passed;
}

}  // namespace

std::int64_t SkipLines(TextFile& file, std::int64_t count) {
  if (count <= 0 || !ReadyForLineSteps(file)) {
    return 0;
  }
  std::int64_t left = count;
  for (;;) {
    const std::int32_t pos = file.bufferPos;
    const std::int32_t lineFeeds =
        byteclass::TallyLines(BufferBytes(file) + pos, file.bufferEnd - pos);
    if (lineFeeds == byteclass::irregularLines || lineFeeds >= left) {
      return count - left + SkipLinesInChunks(file, left);
    }
    left -= lineFeeds;
    file.bufferPos = file.bufferEnd;  // every byte is taken
    file.inOutHandler(file);
    if (file.bufferEnd == 0) {
      // The end of the file or a failed read: the line the refill came in is over.
      return count - left + 1;
    }
  }
}
