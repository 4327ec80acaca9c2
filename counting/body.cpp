// The program body: the counting passes over the segments of the input file, then the result
// line. Every text-file operation but AssignText is followed at once by CheckIo; the first
// failure ends the program with its run-time error, so the output file is touched only after
// the input file is closed. Each check's line carries its name ("check: ..."): a report names
// that line, and the tests find it by that name.
#include "counting/body.h"

#include <array>
#include <bit>
#include <cstdint>

#include "runtime/runtime.h"
#include "textfile/textfile.h"

namespace {

TextFile inputFile;
TextFile outputFile;

struct Segment {
  std::int32_t first;
  std::int32_t second;
};

// The steps of a segment line that a line step left (see PairLineStep), taken one by one, each
// with its check: a step of the body, so that a failure is reported in the body's frame.
[[gnu::always_inline]] inline void FinishSegment(PairLineStep step, const SplitToken& split,
                                                 Segment& segment) {
  if (step <= PairLineStep::inFirst) {
    ReadIntegerOrItsRest(inputFile, step == PairLineStep::inFirst, split, segment.first);
    CheckIo();  // check: first number
    ReadEnd(inputFile);
    CheckIo();  // check: read end
  }
  if (step <= PairLineStep::inSecond) {
    ReadIntegerOrItsRest(inputFile, step == PairLineStep::inSecond, split, segment.second);
    CheckIo();  // check: second number
  }
  if (step == PairLineStep::inLineEnd) {
    ReadLineEndAfterRefill(inputFile);
  } else {
    ReadLineEnd(inputFile);
  }
  CheckIo();  // check: segment line end
}

// One segment line: the first endpoint, the second endpoint (the next number, wherever it
// stands), and the rest of the line skipped. The line is mostly read in one step; otherwise the
// steps are taken one by one, from the one that the line step leaves for them. `ready`: the
// record is ready for the line step.
[[gnu::always_inline]] inline Segment ReadSegment(bool ready) {
  Segment segment;
  SplitToken split;
  const PairLineStep step =
      ready ? ReadIntegerPairLineWhenReady(inputFile, segment.first, segment.second, split)
            : PairLineStep::fromFirst;
  if (step != PairLineStep::done) {
    FinishSegment(step, split, segment);
  }
  return segment;
}

// First and second endpoints strictly in the same order, and the reference segment's first
// endpoint below the other's second. Not symmetric.
[[gnu::always_inline]] inline bool PairTest(Segment reference, Segment other) {
  // Without branches: the data gives no order that a branch could predict.
  const bool sameOrder = ((reference.first < other.first) & (reference.second < other.second)) |
                         ((reference.first > other.first) & (reference.second > other.second));
  return sameOrder & (reference.first < other.second);
}

// Four 32-bit lanes, one for each place of a batch, in the compiler's own vector types: it keeps
// such a value in a register as one, where an array of four stays in memory, loaded and stored
// at every batch.
using FourLanes = std::int32_t __attribute__((vector_size(16)));
using FourCounts = std::uint32_t __attribute__((vector_size(16)));

// The reference segment once for each of the four places of a batch, so that the test of four
// takes its endpoints as they stand, with no spreading of them at every batch.
struct FourReferences {
  FourLanes first;
  FourLanes second;
};

FourReferences SpreadReference(Segment reference) {
  return FourReferences{FourLanes{} + reference.first, FourLanes{} + reference.second};
}

// The four segments from `pairs` on, each as the word of its two endpoints that the line steps
// give (linestep::PairOf), tested against the reference segment as PairTest tests each: all bits
// set in the lane of each that passes, else 0.
[[gnu::always_inline]] inline FourLanes PairTestFour(const FourReferences& references,
                                                     const std::uint64_t* pairs) {
  // Each word holds the first endpoint in its low 32 bits, which come first in memory: the first
  // endpoints are the even lanes of the four words, the second ones the odd lanes. The words are
  // put together as values, not loaded as one block: where a line loop keeps the four words in
  // registers (the short loop does), the compiler packs them there, with no stores and loads,
  // which costs files of short numbers about half an instruction a line less.
  static_assert(std::endian::native == std::endian::little);
  using TwoWords = std::uint64_t __attribute__((vector_size(16)));
  const auto low = std::bit_cast<FourLanes>(TwoWords{pairs[0], pairs[1]});
  const auto high = std::bit_cast<FourLanes>(TwoWords{pairs[2], pairs[3]});
  const FourLanes first = __builtin_shufflevector(low, high, 0, 2, 4, 6);
  const FourLanes second = __builtin_shufflevector(low, high, 1, 3, 5, 7);
  const FourLanes sameOrder = ((references.first < first) & (references.second < second)) |
                              ((references.first > first) & (references.second > second));
  return sameOrder & (references.first < second);
}

// The passes of four segments, as PairTestFour gives them, added to the counts of their places.
// A lane with all bits set is one below 0: each count runs down from 0, one for each pass, and
// the sum of the four counts, taken away, is the number of passes.
[[gnu::always_inline]] inline void CountPasses(FourCounts& passed, FourLanes passes) {
  passed += std::bit_cast<FourCounts>(passes);
}

}  // namespace

void ProgramBody() {
  StartProgram();

  AssignText(inputFile, "C:\\work\\E\\dunmar.in");
  ResetText(inputFile);
  CheckIo();  // check: open
  std::int32_t segmentCount;
  ReadInteger(inputFile, segmentCount);
  CheckIo();  // check: count
  ReadLineEnd(inputFile);
  CheckIo();  // check: count line end

  // The count of passing pairs continues at -2147483648 after 2147483647: it is kept unsigned
  // and read as a signed 32-bit value. Pass and line numbers are 64-bit, so no loop counter can
  // overflow whatever the count.
  std::uint32_t matchCount = 0;
  std::int64_t referenceLine = 2;
  const std::int64_t lastPass = std::int64_t{segmentCount} - 1;
  for (std::int64_t passNumber = 1; passNumber <= lastPass; ++passNumber) {
    // Pass 1 goes on from line 2; every later pass starts at the top of the file again and
    // skips the count line and the segments before its reference segment.
    const std::int64_t linesToSkip = passNumber == 1 ? 0 : referenceLine - 1;
    for (std::int64_t skipped = 0; skipped < linesToSkip; ++skipped) {
      // A failed refill is left pending for the ReadLineEnd behind, whose check reports it.
      skipped += SkipLines(inputFile, linesToSkip - skipped - 1);
      ReadLineEnd(inputFile);
      CheckIo();  // check: skipped line end
    }
    // Every step of the pass is checked at once and the first failure ends the program, so the
    // record stays ready for the line steps from here to the re-open.
    const bool ready = ReadyForLineSteps(inputFile);
    const Segment reference = ReadSegment(ready);
    // The segments are tested four at a time, which the compiler does in one step for all four,
    // with a count for each of the four places; the counts are added, and the last segments of
    // the pass, fewer than four, tested, when the pass ends. The line steps give four segments
    // at once where they can; the others wait in `waiting` until four are there.
    const FourReferences references = SpreadReference(reference);
    std::array<std::uint64_t, 6> waiting;  // up to 3, and room for 3 more (see Some)
    std::uint32_t waitingCount = 0;
    FourCounts passed{};
    struct Count {
      const FourReferences& references;
      std::array<std::uint64_t, 6>& waiting;
      std::uint32_t& waitingCount;
      FourCounts& passed;
      // Inlined always: when a line step's code grows, GCC would otherwise call it for each
      // line that a loop visits by itself, which costs files of short numbers some 1.7 %.
      [[gnu::always_inline]] void operator()(std::uint64_t pair) {
        waiting[waitingCount] = pair;
        if (++waitingCount == 4) {
          CountPasses(passed, PairTestFour(references, waiting.data()));
          waitingCount = 0;
        }
      }
      void Four(const std::uint64_t (&pairs)[4]) {
        CountPasses(passed, PairTestFour(references, pairs));
      }
      // The first `count` (0 to 3) of four, at the end of each buffer-full of short lines, where
      // a line ends a group of four: the first three are put behind the waiting ones whatever the
      // count, with no loop and no test of each, which one visit a line took (about 30
      // instructions a buffer-full). With none read, as in two of three such groups of files of
      // unsigned short numbers, nothing is copied: copying there too costs those files 0.6 %.
      [[gnu::always_inline]] void Some(const std::uint64_t (&pairs)[4], std::uint32_t count) {
        if (count == 0) {
          return;
        }
        waiting[waitingCount] = pairs[0];
        waiting[waitingCount + 1] = pairs[1];
        waiting[waitingCount + 2] = pairs[2];
        waitingCount += count;
        if (waitingCount >= 4) {
          CountPasses(passed, PairTestFour(references, waiting.data()));
          waiting[0] = waiting[4];
          waiting[1] = waiting[5];
          waitingCount -= 4;
        }
      }
    } count{references, waiting, waitingCount, passed};
    // The other segments of the pass: as many as the line steps read one after the other (and
    // behind a line of another shape, those the general step reads), then the one they leave,
    // step by step, and so on to the last line.
    std::int64_t othersLeft = segmentCount - passNumber;
    LineRun run = LineRun::shortLines;
    while (othersLeft > 0) {
      Segment other;
      SplitToken split;
      PairLineStep step = PairLineStep::fromFirst;
      if (ready) {
        step =
            ReadPairLineRuns(inputFile, othersLeft, other.first, other.second, split, run, count);
        if (step == PairLineStep::done) {
          break;
        }
      }
      FinishSegment(step, split, other);
      count(linestep::PairOf(other.first, other.second));
      --othersLeft;
    }
    matchCount -= passed[0] + passed[1] + passed[2] + passed[3];  // see CountPasses
    for (std::uint32_t i = 0; i < waitingCount; ++i) {
      const Segment other{linestep::FirstOfPair(waiting[i]), linestep::SecondOfPair(waiting[i])};
      matchCount += PairTest(reference, other) ? 1 : 0;
    }
    ++referenceLine;
    ResetText(inputFile);
    CheckIo();  // check: re-open
  }
  CloseText(inputFile);
  CheckIo();  // check: input close

  if (segmentCount == 2) {
    matchCount = 0;
  }
  ShortText resultText;
  FormatDecimal(static_cast<std::int32_t>(matchCount), -1, resultText, 255);
  AssignText(outputFile, "C:\\work\\E\\dunmar.out");
  RewriteText(outputFile);
  CheckIo();  // check: output creation
  WriteString(outputFile, resultText, 0);
  CheckIo();  // check: write
  WriteEnd(outputFile);
  CheckIo();  // check: write end
  CloseText(outputFile);
  CheckIo();  // check: output close

  EndProgram();
}
