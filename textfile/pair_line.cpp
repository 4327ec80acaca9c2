// The general step's out-of-line parts: the step with the rules' classes, and the numbers of more
// than eight digits behind their leading zeros. The step itself is in general_step.h; the line
// loop's run of such lines and the line a refill splits (line_step.cpp) take it inline.
#include "textfile/fast_paths.h"
#include "textfile/general_step.h"

namespace generalstep {

bool LongNumbersOf(const std::uint8_t* line, std::size_t stop1, std::size_t fewer1,
                   std::size_t stop2, std::size_t fewer2, std::size_t signs, std::uint64_t& pair) {
  const std::uint8_t* last1 = line + stop1;
  const std::uint8_t* last2 = line + stop2;
  const std::size_t length1 = fewer1 + 1;
  const std::size_t length2 = fewer2 + 1;
  return byteclass::TwoDigitRuns(last1, length1, last2, length2) &&
         byteclass::TwoLongDigitRunValues(
             last1, length1, last2, length2,
             byteclass::SignPair((signs & byteclass::firstMinus) != 0,
                                 (signs & byteclass::secondMinus) != 0),
             pair);
}

// The general step with the rules' classes: the tokens are the runs of bytes that are no blank
// (a 26 among them), and PastLineEnd finds the line end behind the second number.
std::size_t PairLineByRulesClasses(const std::uint8_t* line, const std::uint8_t* stop,
                                   std::uint64_t& pair) {
  const byteclass::Chunk low = byteclass::LoadChunk(line);
  const byteclass::Chunk high = byteclass::LoadChunk(line + 16);
  TokenPair tokens;
  if (!TwoTokens(~(byteclass::Blanks(low) | byteclass::Blanks(high) << 16), tokens)) {
    return 0;
  }
  const std::int32_t next = fast::PastLineEnd(line, static_cast<std::int32_t>(tokens.stop2),
                                              static_cast<std::int32_t>(stop - line));
  if (next == 0 || !NumbersOf(line, tokens, pair)) {
    return 0;
  }
  return static_cast<std::size_t>(next);
}

}  // namespace generalstep
