// The line a refill splits, about one per buffer-full: the pieces of it that the line loop in
// textfile.h calls out of line.
//
// The rules refill the buffer as soon as its last byte is taken, in the middle of the line's
// steps. When the bytes in front of the refill are the start of a line in the plain shape (the
// first number or part of it; the first number, a separator and part of the second; both and a
// CR; see linestep::SplitStep), or of another shape (see GeneralSplitStep below), none of the
// steps in front of the refill can fail or read: the refill is then made at once, which is the
// read the rules make next, and the line is read in one step from the copy of its first bytes in
// front of the new ones. When that step declines (the refill failed or met the end of the file,
// or the rest of the line is of a shape no line step takes), the caller takes the steps from the
// one the refill came in, on the record as the rules leave it after that refill.
#include <cstring>

#include "textfile/textfile.h"

namespace {

// The numbers in front of the refill, when the line step after it declines: the first one for a
// refill in the second number, both for one behind them; and where the split number starts.
std::int32_t NumbersBeforeRefill(const std::uint8_t* line, PairLineStep step, std::int32_t left,
                                 std::int32_t& first, std::int32_t& second) {
  if (step == PairLineStep::inFirst) {
    return 0;  // the first number, its sign, or nothing but the refill
  }
  const linestep::PairShape shape = linestep::ShapeOf(line, linestep::NonDigitsFrom(line));
  linestep::PairValues(line,
                       step == PairLineStep::inSecond ? linestep::FirstNumberTwice(shape) : shape,
                       first, second);  // in range: SplitStep has seen to that
  return step == PairLineStep::inSecond ? static_cast<std::int32_t>(shape.start2) : left;
}

// The general step on the line that starts `left` bytes in front of the refilled buffer: true,
// with the record past the line end, when it takes the line. Its line end is behind the refill,
// or it is a CR right in front of it with no LF behind: the bytes in front of the refill hold no
// other LF, CR or 26 (SplitStep and GeneralSplitStep see to that), and the step then leaves the
// record at the first new byte, as the rules do.
[[gnu::always_inline]] inline bool ReadRefilledLine(TextFile& file, std::int32_t left,
                                                    PairLineResult& result) {
  std::uint8_t* const buffer = BufferBytes(file);
  const std::uint8_t* line = buffer - left;
  std::uint64_t pair;
  if (!generalstep::PairLineBefore(line, buffer + file.bufferEnd, pair)) {
    return false;
  }
  file.bufferPos = static_cast<std::int32_t>(line - buffer);
  result = {PairLineStep::done, pair};
  return true;
}

// The `left` bytes from `line` by the general step's two classes, bit 0 for the first byte: the
// bytes above 32 and the bytes 10 to 26. Only the chunks that hold those bytes are classed: one
// for about half the lines there, three only for a line that starts 33 or more bytes in front of
// the refill.
struct BytesInFront {
  std::uint64_t tokens;
  std::uint64_t stops;
  std::uint64_t inFront;  // the `left` bits of those bytes
};

[[gnu::always_inline]] inline BytesInFront ClassesInFront(const std::uint8_t* line,
                                                          std::int32_t left) {
  const byteclass::Chunk low = byteclass::LoadChunk(line);
  std::uint64_t tokens = byteclass::Above32(low);
  std::uint64_t stops = byteclass::TenTo26(low);
  if (left > byteclass::chunkSize) {
    const byteclass::Chunk high = byteclass::LoadChunk(line + 16);
    tokens |= std::uint64_t{byteclass::Above32(high)} << 16;
    stops |= std::uint64_t{byteclass::TenTo26(high)} << 16;
    if (left > 2 * byteclass::chunkSize) {
      const byteclass::Chunk last = byteclass::LoadChunk(line + 32);
      tokens |= std::uint64_t{byteclass::Above32(last)} << 32;
      stops |= std::uint64_t{byteclass::TenTo26(last)} << 32;
    }
  }
  const std::uint64_t inFront = (std::uint64_t{1} << left) - 1;
  return {tokens & inFront, stops & inFront, inFront};
}

// What the bytes in front of the refill hold: the place of the refill, where the number it
// splits starts (`left` when it comes in front of the number's first byte), and the tokens of
// the numbers wholly in front of it; with the first number twice when only that one is.
struct SplitLine {
  SplitPlace place;
  std::int32_t tokenStart;
  generalstep::TokenPair tokens;
};

// The split line whose first `left` bytes are those from `line` on, the numbers in front of the
// refill not yet checked. Reads the chunks from `line` on that hold the `left` bytes.
[[gnu::always_inline]] inline SplitLine GeneralSplitStep(const std::uint8_t* line,
                                                         std::int32_t left) {
  const BytesInFront bytes = ClassesInFront(line, left);
  SplitLine split;
  split.place = SplitPlace::firstNumber;
  split.tokenStart = left;
  // A byte in front of the refill: `left` is at least 1.
  if (bytes.stops != 0 &&
      (bytes.stops != std::uint64_t{1} << (left - 1) || line[left - 1] != '\r')) {
    split.place = SplitPlace::none;
    return split;
  }
  // As generalstep::TwoTokens: adding a run's first bit clears the run and sets the bit of the
  // blank behind it, which is bit `left` when the run reaches the refill. No bit in front of the
  // refill is left when the first run does, or when there is none.
  const std::uint64_t tokens = bytes.tokens;
  const std::uint64_t past1 = tokens + (tokens & (0 - tokens));
  if ((past1 & bytes.inFront) == 0) {
    if (tokens != 0) {
      split.tokenStart = static_cast<std::int32_t>(byteclass::LowestBitAt(tokens));
    }
    return split;
  }
  generalstep::TokenPair& pair = split.tokens;
  pair.at1 = byteclass::LowestBitAt(tokens);
  pair.stop1 = byteclass::LowestBitAt(past1);
  split.place = SplitPlace::secondNumber;
  const std::uint64_t rest = tokens & past1;  // the runs behind the first
  if (rest == 0) {
    pair.at2 = pair.at1;
    pair.stop2 = pair.stop1;
    return split;
  }
  pair.at2 = byteclass::LowestBitAt(rest);
  pair.stop2 = byteclass::LowestBitAt(rest + (rest & (0 - rest)));
  if (pair.stop2 == static_cast<std::size_t>(left)) {
    split.tokenStart = static_cast<std::int32_t>(pair.at2);
    pair.at2 = pair.at1;
    pair.stop2 = pair.stop1;
    return split;
  }
  split.place = bytes.stops != 0 ? SplitPlace::lineEnd : SplitPlace::lineText;
  return split;
}

// RefillInSplitLine up to its refill: the copy of the buffer-full's last bytes in front of the
// buffer, and every byte taken.
[[gnu::always_inline]] inline void CopySplitLineStart(TextFile& file) {
  // Three chunks, all taken before any is stored, since the two places overlap when the
  // buffer-full is short.
  static_assert(longestSplitStart + 1 == 3 * byteclass::chunkSize);
  std::uint8_t* buffer = BufferBytes(file);
  const std::int32_t end = file.bufferEnd;
  const std::uint8_t* last = buffer + end - 3 * byteclass::chunkSize;
  const byteclass::Chunk low = byteclass::LoadChunk(last);
  const byteclass::Chunk middle = byteclass::LoadChunk(last + byteclass::chunkSize);
  const byteclass::Chunk high = byteclass::LoadChunk(last + 2 * byteclass::chunkSize);
  std::uint8_t* front = buffer - 3 * byteclass::chunkSize;
  std::memcpy(front, &low, sizeof low);
  std::memcpy(front + byteclass::chunkSize, &middle, sizeof middle);
  std::memcpy(front + 2 * byteclass::chunkSize, &high, sizeof high);
  file.bufferPos = end;  // every byte in front of the refill is taken
}

}  // namespace

// The step after the refill in one of the numbers of a line of another shape when the general
// step declines the line, on the record as the refill left it: the place of the refill and the
// split number's first bytes are found again from the copy of the line's first `left` bytes in
// front of the buffer (the caller keeps nothing across the refill for this rare step), and for a
// refill in the second number, the first number, in range (ReadGeneralSplitLine has seen to
// that), is converted from that copy.
[[gnu::cold]] PairLineResult RefilledLineDeclined(TextFile& file, std::int32_t left,
                                                  SplitToken& split) {
  const std::uint8_t* line = BufferBytes(file) - left;
  const SplitLine found = GeneralSplitStep(line, left);
  split = {line + found.tokenStart, left - found.tokenStart};
  if (found.place == SplitPlace::firstNumber) {
    return {PairLineStep::inFirst, 0};
  }
  std::uint64_t numbers = 0;
  generalstep::NumbersOf(line, found.tokens, numbers);
  return {PairLineStep::inSecond, numbers};
}

namespace {

// The rest of the line end step of a split line whose refill came behind both numbers, in the
// new bytes, as the rules take it. `carriageReturn`: the last byte in front of the refill is a CR
// that ends the line.
void ReadLineEndAfterSplit(TextFile& file, bool carriageReturn) {
  if (carriageReturn) {
    ReadLineEndAfterRefill(file);
  } else if (file.bufferPos < file.bufferEnd) {
    // Text behind the second number: the line end search goes on in the new bytes.
    const std::int32_t next = fast::PastLineEnd(file.buffer, 0, file.bufferEnd);
    if (next != 0) {
      file.bufferPos = next;
    } else {
      ReadLineEndByRules(file);
    }
  }
}

}  // namespace

void RefillInSplitLine(TextFile& file) {
  CopySplitLineStart(file);
  file.inOutHandler(file);
}

PairLineResult ReadSplitLineDeclined(TextFile& file, PairLineStep step, std::int32_t left,
                                     SplitToken& split) {
  PairLineResult result{step, 0};
  if (!ReadRefilledLine(file, left, result)) {
    const std::uint8_t* line = BufferBytes(file) - left;
    std::int32_t first = 0;
    std::int32_t second = 0;
    const std::int32_t tokenStart = NumbersBeforeRefill(line, step, left, first, second);
    split = {line + tokenStart, left - tokenStart};
    result.pair = linestep::PairOf(first, second);
  }
  return result;
}

// A line split in one of its numbers (or in front of one) is read by the general step from the
// copy in front of the buffer; behind the numbers only the line end step is left, whose rest is
// taken in the new bytes, as the rules take it (ReadLineEndAfterSplit).
GeneralSplit PrepareGeneralSplitLine(TextFile& file, std::int32_t left) {
  const std::uint8_t* line = BufferBytes(file) + file.bufferPos;
  const SplitLine found = GeneralSplitStep(line, left);
  // The numbers wholly in front of the refill, checked as the rules convert them before it. The
  // first alone is converted again with the line after the refill, and here only when it is no
  // short number.
  GeneralSplit prepared{found.place, 0};
  switch (found.place) {
    case SplitPlace::none:
      return prepared;
    case SplitPlace::lineEnd:
    case SplitPlace::lineText:
      if (!generalstep::NumbersOf(line, found.tokens, prepared.numbers)) {
        return {SplitPlace::none, 0};
      }
      break;
    case SplitPlace::secondNumber:
      if (!generalstep::ShortNumberToken(line, found.tokens.at1, found.tokens.stop1) &&
          !generalstep::NumbersOf(line, found.tokens, prepared.numbers)) {
        return {SplitPlace::none, 0};
      }
      break;
    case SplitPlace::firstNumber:
      break;
  }
  CopySplitLineStart(file);
  return prepared;
}

PairLineResult ReadGeneralSplitLineEnd(TextFile& file, GeneralSplit found) {
  ReadLineEndAfterSplit(file, found.place == SplitPlace::lineEnd);
  // The line end step is over, unless a refill failed: its check then reports that, and the
  // step after the refill takes nothing, for there are no bytes.
  return {pendingIoResult == 0 ? PairLineStep::done : PairLineStep::inLineEnd, found.numbers};
}

PairLineResult ReadGeneralSplitLineAfterRefill(TextFile& file, std::int32_t left,
                                               GeneralSplit found, SplitToken& split) {
  if (found.place >= SplitPlace::lineEnd) {  // lineEnd or lineText: behind both numbers
    return ReadGeneralSplitLineEnd(file, found);
  }
  PairLineResult result;
  if (!ReadRefilledLine(file, left, result)) [[unlikely]] {
    return RefilledLineDeclined(file, left, split);
  }
  return result;
}

PairLineResult ReadOtherShapeLineInBuffer(TextFile& file, std::int32_t left) {
  PairLineResult result{PairLineStep::fromFirst, 0};
  std::uint64_t pair;
  const auto after = static_cast<std::int32_t>(
      generalstep::PairLine(BufferBytes(file) + file.bufferPos, left, pair));
  if (after != 0) {
    file.bufferPos += after;
    result = {PairLineStep::done, pair};
  }
  return result;
}
