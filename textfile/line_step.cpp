// The segment lines that the plain one-step read in textfile.h declines: a line of another shape
// (blanks in front, runs of blanks, a "+", text behind the numbers), read by the general step of
// pair_line.h, and the line a refill splits, about one per buffer-full.
//
// The rules refill the buffer as soon as its last byte is taken, in the middle of the line's
// steps. When the bytes in front of the refill are the start of a line in the plain shape (the
// first number or part of it; the first number, a separator and part of the second; both and a
// CR), none of the steps in front of the refill can fail or read: the refill is then made at
// once, which is the read the rules make next, and the line is read in one step from the copy of
// its first bytes in front of the new ones. When that step declines (the refill failed or met
// the end of the file, or the rest of the line is not plain), the caller takes the steps from
// the one the refill came in, on the record as the rules leave it after that refill.
#include <algorithm>
#include <cstring>

#include "textfile/pair_line.h"
#include "textfile/textfile.h"

namespace {

// The shape with the first number in the second's place too: when only the first number is in
// front of the refill, it is converted twice.
linestep::PairShape FirstNumberTwice(linestep::PairShape shape) {
  shape.end2 = shape.end1;
  shape.length2 = shape.length1;
  shape.negative2 = shape.negative1;
  return shape;
}

// The step of the line that the refill at the end of the `left` bytes from `line` comes in, when
// those bytes are the start of a plain line; the numbers wholly in front of the refill go to
// `first` and `second`, and `tokenStart` is where the split number starts. fromFirst otherwise,
// and for a number in front of the refill that is out of range, which the rules report before
// they refill.
PairLineStep SplitStep(const std::uint8_t* line, std::int32_t left, std::int32_t& tokenStart,
                       std::int32_t& first, std::int32_t& second) {
  linestep::PairShape shape = linestep::ShapeOf(line, linestep::NonDigitsFrom(line));
  if (shape.end1 == static_cast<std::uint32_t>(left)) {
    tokenStart = 0;  // the first number, its sign, or nothing but the refill
    return PairLineStep::inFirst;
  }
  if (shape.length1 == 0 || !linestep::separatorBytes[line[shape.end1]]) {
    return PairLineStep::fromFirst;
  }
  PairLineStep step;
  if (shape.end2 == static_cast<std::uint32_t>(left)) {
    step = PairLineStep::inSecond;  // its digits, its sign, or nothing after the separator
    tokenStart = shape.start2;
    shape = FirstNumberTwice(shape);
  } else if (line[shape.end2] == '\r' && shape.end2 + 1 == static_cast<std::uint32_t>(left)) {
    step = PairLineStep::inLineEnd;
    tokenStart = left;
  } else {
    return PairLineStep::fromFirst;
  }
  // Numbers of up to nine digits are always in range: they are converted after the refill.
  if (!linestep::LengthsFit(shape) || (std::max(shape.length1, shape.length2) > 9 &&
                                       !linestep::PairValues(line, shape, first, second))) {
    return PairLineStep::fromFirst;
  }
  return step;
}

// The numbers in front of the refill, when the line step after it declines: the first one for a
// refill in the second number, both for one behind them.
void NumbersBeforeRefill(const std::uint8_t* line, PairLineStep step, std::int32_t& first,
                         std::int32_t& second) {
  const linestep::PairShape shape = linestep::ShapeOf(line, linestep::NonDigitsFrom(line));
  linestep::PairValues(line, step == PairLineStep::inSecond ? FirstNumberTwice(shape) : shape,
                       first, second);  // in range: SplitStep has seen to that
}

}  // namespace

namespace {

// A line that starts at most longestSplitStart bytes before the buffer's end and that the plain
// step declined: read across the refill that splits it, or by the general step.
[[gnu::always_inline]] inline PairLineResult ReadPairLineAtEdge(TextFile& file, SplitToken& split) {
  PairLineResult result{PairLineStep::fromFirst, 0, 0};
  std::uint8_t* buffer = BufferBytes(file);
  const std::int32_t pos = file.bufferPos;
  const std::int32_t end = file.bufferEnd;
  const std::int32_t left = end - pos;  // at most longestSplitStart
  std::int32_t tokenStart = 0;
  const PairLineStep step = SplitStep(buffer + pos, left, tokenStart, result.first, result.second);
  if (step == PairLineStep::fromFirst) {
    // No plain line that the refill splits: a whole line of another shape, or the rules.
    std::int32_t next;
    if (fast::PastNumberPairLine(buffer, pos, end, result.first, result.second, next)) {
      file.bufferPos = next;
      result.step = PairLineStep::done;
    }
    return result;
  }
  // The last bytes of the buffer-full, the line's among them, go in front of the buffer;
  // through a copy on the stack, since the two places overlap when the buffer-full is short.
  std::uint8_t last[longestSplitStart + 1];
  std::memcpy(last, buffer + end - sizeof last, sizeof last);
  std::memcpy(buffer - sizeof last, last, sizeof last);
  file.bufferPos = end;  // every byte in front of the refill is taken
  file.inOutHandler(file);
  const std::uint8_t* line = buffer - left;
  split = {line + tokenStart, left - tokenStart};
  std::uint64_t pair;
  std::int32_t next = static_cast<std::int32_t>(linestep::PlainPairLine(line, pair));
  if (next != 0) {
    file.bufferPos = next - left;
    return {PairLineStep::done, linestep::FirstOfPair(pair), linestep::SecondOfPair(pair)};
  }
  // A line end right at the refill gives 0 here too; the rules then take that CR's line end.
  if (fast::PastNumberPairLine(buffer, -left, file.bufferEnd, result.first, result.second, next) &&
      next > 0) {
    file.bufferPos = next;
    result.step = PairLineStep::done;
    return result;
  }
  if (step != PairLineStep::inFirst) {
    NumbersBeforeRefill(line, step, result.first, result.second);
  }
  result.step = step;
  return result;
}

}  // namespace

PairLineResult ReadIntegerPairLineOther(TextFile& file, SplitToken& split) {
  const std::int32_t pos = file.bufferPos;
  if (file.bufferEnd - pos > longestSplitStart) {
    PairLineResult result{PairLineStep::fromFirst, 0, 0};
    const std::int32_t after =
        GeneralPairLine(BufferBytes(file) + pos, file.bufferEnd - pos, result.first, result.second);
    if (after != 0) {
      file.bufferPos = pos + after;
      result.step = PairLineStep::done;
    }
    return result;
  }
  return ReadPairLineAtEdge(file, split);
}
