// The line ends of a run of bytes as a line skip sees them (textfile/skip.cpp), once for every
// processor family, from the chunk operations of textfile/bytes.h.
#pragma once

#include <cstdint>

#include "textfile/bytes.h"

namespace byteclass {

// TallyLines' result for a run of bytes that holds a byte that needs the rules (a 26, or a CR
// with no LF right behind it) in place of the number of its LFs.
inline constexpr std::int32_t irregularLines = -1;

// Bit i set when byte i of the chunk at `bytes` is a 26 or a CR with no LF right behind it (the
// byte behind the chunk is looked at too).
inline std::uint32_t OddLineEndBytes(const std::uint8_t* bytes) {
  const Chunk chunk = LoadChunk(bytes);
  return (Equal(chunk, 13) & ~Equal(LoadChunk(bytes + 1), 10)) | Equal(chunk, 26);
}

// Whether one of `count` (0 to 256) bytes from `bytes` on is a 26 or a CR with no LF right behind
// it: the exact test, a chunk at a time, for a run that TallyLines' quick test flags.
inline bool HasOddLineEndByte(const std::uint8_t* bytes, std::int32_t count) {
  for (std::int32_t at = 0; at < count; at += chunkSize) {
    const std::uint32_t valid = count - at >= chunkSize ? 0xFFFF : (1u << (count - at)) - 1;
    if ((OddLineEndBytes(bytes + at) & valid) != 0) {
      return true;
    }
  }
  return false;
}

// The LFs behind the bytes of the chunk at `chunk` (the chunk one byte further on against LF),
// and the values of the quick test (see TallyLines) from those comparisons.
inline Chunk LineFeedsBehind(const std::uint8_t* chunk) {
  return Matches(LoadChunk(chunk + 1), 10);
}

inline Chunk QuickTestValues(const std::uint8_t* chunk, Chunk lineFeedsBehind) {
  return AddBytes(AddBytes(LoadChunk(chunk), Splat(256 - 13)), lineFeedsBehind);
}

// The result of a tally of `count` (0 to 256) bytes from `bytes` on, its comparisons folded into
// `lineFeeds` (the LFs of bytes 1 to `count`, a lane's in its byte) and `least` (the least value
// of the quick test, see TallyLines), with `lineFeedBehind` telling whether the byte behind them
// is a LF: byte 0 and the byte behind are set right here, and only a run that the quick test
// flags is looked at again by the exact one, the last byte first, where a CR LF split by the end
// of a buffer-full leaves a CR with no LF behind it; then all of them.
[[gnu::always_inline]] inline std::int32_t TallyResult(const std::uint8_t* bytes,
                                                       std::int32_t count, Chunk lineFeeds,
                                                       Chunk least, bool lineFeedBehind) {
  const std::int32_t found = ByteSum(lineFeeds) + (bytes[0] == 10) - lineFeedBehind;
  if (AtMost(least, 13) == 0) {
    return found;
  }
  const std::uint8_t last = bytes[count - 1];
  if (last == 26 || (last == 13 && !lineFeedBehind) || HasOddLineEndByte(bytes, count)) {
    return irregularLines;
  }
  return found;
}

// The line ends of `count` (0 to 256) bytes from `bytes` on: how many are LF, or irregularLines
// when one is a 26 or a CR with no LF right behind it (the byte behind the last of them is
// looked at too, and 16 bytes behind that must be readable).
//
// One pass with one comparison a chunk: the chunk one byte further on against LF. Subtracting
// that comparison (255, that is -1, at a LF) counts the LFs of bytes 1 to `count` per lane (at
// most 16 a lane); byte 0 and the byte behind are set right at the end. Adding it to the chunk
// itself, less 13, gives each byte a value that is at most 13 for a 26 (12 or 13) and for a CR
// with no LF behind it (0), not for a CR LF (255), and else only for the control bytes 14 to 27,
// which a text of lines does not hold: the least of these values is the quick test, and only a
// run that it flags is looked at again by the exact one.
[[gnu::always_inline]] inline std::int32_t TallyLines(const std::uint8_t* bytes,
                                                      std::int32_t count) {
  Chunk lineFeeds = Splat(0);
  Chunk least = Splat(255);
  // The 32 bytes from `at` folded into one chunk: the least value, and the LF comparisons added
  // up (-2 in a lane at most).
  struct Fold {
    Chunk least;
    Chunk lineFeeds;
  };
  const auto fold = [&](const std::uint8_t* at) {
    const Chunk lf1 = LineFeedsBehind(at);
    const Chunk lf2 = LineFeedsBehind(at + chunkSize);
    return Fold{LeastBytes(QuickTestValues(at, lf1), QuickTestValues(at + chunkSize, lf2)),
                AddBytes(lf1, lf2)};
  };
  // The bytes in steps of 64 up to the last multiple of 64, then 32 and 16 of them when that
  // many are left, then the last 1 to 15.
  const std::uint8_t* at = bytes;
  for (const std::uint8_t* const stop = bytes + (count & -4 * chunkSize); at != stop;
       at += 4 * chunkSize) {
    const Fold first = fold(at);
    const Fold second = fold(at + 2 * chunkSize);
    least = LeastBytes(least, LeastBytes(first.least, second.least));
    lineFeeds = SubtractBytes(lineFeeds, AddBytes(first.lineFeeds, second.lineFeeds));
  }
  if ((count & 2 * chunkSize) != 0) {
    const Fold first = fold(at);
    least = LeastBytes(least, first.least);
    lineFeeds = SubtractBytes(lineFeeds, first.lineFeeds);
    at += 2 * chunkSize;
  }
  if ((count & chunkSize) != 0) {
    const Chunk lf = LineFeedsBehind(at);
    least = LeastBytes(least, QuickTestValues(at, lf));
    lineFeeds = SubtractBytes(lineFeeds, lf);
    at += chunkSize;
  }
  if (const std::int32_t left = count & (chunkSize - 1); left != 0) {
    // The lanes past `count` count no LF and pass the quick test.
    const Chunk keep = LoadChunk(firstBytesMask + chunkSize - left);
    const Chunk lf = KeptBytes(LineFeedsBehind(at), keep);
    least = LeastBytes(least, FilledOutside(QuickTestValues(at, lf), keep));
    lineFeeds = SubtractBytes(lineFeeds, lf);
  }
  return TallyResult(bytes, count, lineFeeds, least, bytes[count] == 10);
}

// TallyLines for a whole buffer-full, 256 bytes from `bytes` on with the stop byte behind them
// (no LF, see textfile/textfile.h), the common case of a line skip: the same comparisons a chunk
// at a time, written out for all 16 chunks, with no loop and no bytes left over.
[[gnu::always_inline]] inline std::int32_t TallyBufferFull(const std::uint8_t* bytes) {
  // The first chunk's comparisons start the count and the least value.
  const Chunk first = LineFeedsBehind(bytes);
  Chunk lineFeeds = CountMatches(Splat(0), first);
  Chunk least = QuickTestValues(bytes, first);
#pragma GCC unroll 15
  for (std::int32_t at = chunkSize; at < 256; at += chunkSize) {
    const Chunk lf = LineFeedsBehind(bytes + at);
    lineFeeds = CountMatches(lineFeeds, lf);
    least = LeastBytes(least, QuickTestValues(bytes + at, lf));
  }
  return TallyResult(bytes, 256, lineFeeds, least, false);
}

// TallyBufferFull for a buffer-full that holds no byte from 13 to 26 (no CR and no 26): then each
// of its LFs ends a line, and they are counted one comparison a chunk, on the chunks themselves.
// irregularLines when one of its bytes is from 13 to 26, which TallyBufferFull then decides.
// Adding 256 - 13 takes 13 to 26, and only them, to 0 to 13; it takes LF, and only LF, to
// 10 - 13 + 256 = 253. So each chunk is shifted once and both tests look at the shifted bytes:
// their least value, and those that are 253. The chunk is then loaded once, straight into the
// register the shift works in, and not a second time for a comparison on the bytes themselves.
// The least value is taken in front of the comparison, which the processor writes over the
// shifted chunk. The first chunk starts the least value and the count, as in TallyBufferFull.
[[gnu::always_inline]] inline std::int32_t TallyLineFeedBufferFull(const std::uint8_t* bytes) {
  constexpr std::uint8_t shift = 256 - 13;
  constexpr std::uint8_t shiftedLineFeed = 10 + shift;  // 253, modulo 256
  Chunk least = AddBytes(LoadChunk(bytes), Splat(shift));
  Chunk lineFeeds = CountMatches(Splat(0), Matches(least, shiftedLineFeed));
#pragma GCC unroll 15
  for (std::int32_t at = chunkSize; at < 256; at += chunkSize) {
    const Chunk shifted = AddBytes(LoadChunk(bytes + at), Splat(shift));
    least = LeastBytes(least, shifted);
    lineFeeds = CountMatches(lineFeeds, Matches(shifted, shiftedLineFeed));
  }
  return AtMost(least, 13) == 0 ? ByteSum(lineFeeds) : irregularLines;
}

}  // namespace byteclass
