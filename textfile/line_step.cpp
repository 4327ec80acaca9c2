// The line a refill splits, about one per buffer-full: the pieces of it that the line loop in
// textfile.h calls out of line.
//
// The rules refill the buffer as soon as its last byte is taken, in the middle of the line's
// steps. When the bytes in front of the refill are the start of a line in the plain shape (the
// first number or part of it; the first number, a separator and part of the second; both and a
// CR; see linestep::SplitStep), none of the steps in front of the refill can fail or read: the
// refill is then made at once, which is the read the rules make next, and the line is read in
// one step from the copy of its first bytes in front of the new ones. When that step declines
// (the refill failed or met the end of the file, or the rest of the line is not plain), the
// general step has a try, and otherwise the caller takes the steps from the one the refill came
// in, on the record as the rules leave it after that refill.
#include <cstring>

#include "textfile/textfile.h"

namespace {

// The numbers in front of the refill, when the line step after it declines: the first one for a
// refill in the second number, both for one behind them.
void NumbersBeforeRefill(const std::uint8_t* line, PairLineStep step, std::int32_t& first,
                         std::int32_t& second) {
  const linestep::PairShape shape = linestep::ShapeOf(line, linestep::NonDigitsFrom(line));
  linestep::PairValues(line,
                       step == PairLineStep::inSecond ? linestep::FirstNumberTwice(shape) : shape,
                       first, second);  // in range: SplitStep has seen to that
}

}  // namespace

void RefillInSplitLine(TextFile& file) {
  // Through a copy on the stack, since the two places overlap when the buffer-full is short.
  std::uint8_t* buffer = BufferBytes(file);
  const std::int32_t end = file.bufferEnd;
  std::uint8_t last[longestSplitStart + 1];
  std::memcpy(last, buffer + end - sizeof last, sizeof last);
  std::memcpy(buffer - sizeof last, last, sizeof last);
  file.bufferPos = end;  // every byte in front of the refill is taken
  file.inOutHandler(file);
}

PairLineResult ReadSplitLineDeclined(TextFile& file, PairLineStep step, std::int32_t left) {
  PairLineResult result{step, 0, 0};
  // The line starts `left` bytes in front of the buffer. A line end right at the refill is
  // passed by the step but not by the rules, which then take that CR's line end.
  const std::int32_t past =
      GeneralPairLine(BufferBytes(file) - left, file.bufferEnd + left, result.first, result.second);
  if (past > left) {
    file.bufferPos = past - left;
    result.step = PairLineStep::done;
  } else if (step != PairLineStep::inFirst) {
    NumbersBeforeRefill(BufferBytes(file) - left, step, result.first, result.second);
  }
  return result;
}
