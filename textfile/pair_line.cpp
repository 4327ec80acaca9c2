// The general step's out-of-line part: the step with the rules' classes. The step itself is in
// general_step.h; the line loop's run of such lines and the line a refill splits (line_step.cpp)
// take it inline.
#include "textfile/fast_paths.h"
#include "textfile/general_step.h"

namespace generalstep {

// The general step with the rules' classes: the tokens are the runs of bytes that are no blank
// (a 26 among them), and PastLineEnd finds the line end behind the second number.
std::int32_t PairLineByRulesClasses(const std::uint8_t* line, std::int32_t left,
                                    std::int32_t& first, std::int32_t& second) {
  const byteclass::Chunk low = byteclass::LoadChunk(line);
  const byteclass::Chunk high = byteclass::LoadChunk(line + 16);
  TokenPair tokens;
  if (!TwoTokens(~(byteclass::Blanks(low) | byteclass::Blanks(high) << 16), tokens)) {
    return 0;
  }
  const std::int32_t next = fast::PastLineEnd(line, static_cast<std::int32_t>(tokens.stop2), left);
  std::int32_t a;
  std::int32_t b;
  if (next == 0 || !NumbersOf(line, tokens, a, b)) {
    return 0;
  }
  first = a;
  second = b;
  return next;
}

}  // namespace generalstep
