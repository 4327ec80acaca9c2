// Segment lines and line skips as the program's body reads them, with a test of pendingIoResult
// in place of each of the body's checks, and the same by the full rules alone, step by step: the
// tests and the reader fuzz target compare the two.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "textfile/textfile.h"

namespace segment {

// The steps a line step left, one by one; stops, as the body's check would, at the first step
// that leaves a number pending. Returns that step's number (1 first number, 2 read end, 3 second
// number, 4 line end), or 0.
inline int FinishLine(TextFile& file, PairLineStep step, const SplitToken& split,
                      std::int32_t& first, std::int32_t& second) {
  if (step == PairLineStep::done) {
    return 0;
  }
  if (step <= PairLineStep::inFirst) {
    ReadIntegerOrItsRest(file, step == PairLineStep::inFirst, split, first);
    if (pendingIoResult != 0) {
      return 1;
    }
    ReadEnd(file);
    if (pendingIoResult != 0) {
      return 2;
    }
  }
  if (step <= PairLineStep::inSecond) {
    ReadIntegerOrItsRest(file, step == PairLineStep::inSecond, split, second);
    if (pendingIoResult != 0) {
      return 3;
    }
  }
  if (step == PairLineStep::inLineEnd) {
    ReadLineEndAfterRefill(file);
  } else {
    ReadLineEnd(file);
  }
  return pendingIoResult != 0 ? 4 : 0;
}

// The line step as the body takes it on the first line of a pass: for a record that
// ReadyForLineSteps finds ready, and otherwise none (the steps from the first).
inline PairLineStep ReadIntegerPairLine(TextFile& file, std::int32_t& first, std::int32_t& second,
                                        SplitToken& split) {
  if (!ReadyForLineSteps(file)) {
    return PairLineStep::fromFirst;
  }
  return ReadIntegerPairLineWhenReady(file, first, second, split);
}

// The line step, then the steps it leaves, as FinishLine takes them. `taken` gets what the line
// step left.
inline int ReadLine(TextFile& file, std::int32_t& first, std::int32_t& second,
                    PairLineStep* taken = nullptr) {
  SplitToken split{};
  const PairLineStep step = ReadIntegerPairLine(file, first, second, split);
  if (taken != nullptr) {
    *taken = step;
  }
  return FinishLine(file, step, split, first, second);
}

using Lines = std::vector<std::pair<std::int32_t, std::int32_t>>;

// `count` segment lines read as the body reads the other segments of a pass: as many as the line
// steps read one after the other (and behind a line of another shape, those the general step
// reads), then the one they leave, step by step, and so on. Each line
// read whole goes to `lines`; returns the number of the step that failed, as ReadLine does, or 0.
inline int ReadLines(TextFile& file, std::int64_t count, Lines& lines) {
  const bool ready = ReadyForLineSteps(file);
  EachLine keep{[&lines](std::uint64_t pair) {
    lines.emplace_back(linestep::FirstOfPair(pair), linestep::SecondOfPair(pair));
  }};
  LineRun run = LineRun::shortLines;
  while (count > 0) {
    std::int32_t first = -1;
    std::int32_t second = -1;
    SplitToken split{};
    PairLineStep step = PairLineStep::fromFirst;
    if (ready) {
      step = ReadPairLineRuns(file, count, first, second, split, run, keep);
      if (step == PairLineStep::done) {
        break;
      }
    }
    const int failed = FinishLine(file, step, split, first, second);
    if (failed != 0) {
      return failed;
    }
    lines.emplace_back(first, second);
    --count;
  }
  return 0;
}

inline int ReadLineByRules(TextFile& file, std::int32_t& first, std::int32_t& second) {
  ReadIntegerByRules(file, first);
  if (pendingIoResult != 0) {
    return 1;
  }
  ReadEnd(file);
  if (pendingIoResult != 0) {
    return 2;
  }
  ReadIntegerByRules(file, second);
  if (pendingIoResult != 0) {
    return 3;
  }
  ReadLineEndByRules(file);
  return pendingIoResult != 0 ? 4 : 0;
}

inline int ReadLinesByRules(TextFile& file, std::int64_t count, Lines& lines) {
  for (; count > 0; --count) {
    std::int32_t first = -1;
    std::int32_t second = -1;
    const int failed = ReadLineByRules(file, first, second);
    if (failed != 0) {
      return failed;
    }
    lines.emplace_back(first, second);
  }
  return 0;
}

// `lines` lines passed over as the body does: all but one by the line skip where it can, then
// one line end, as often as needed; stops at the first line end that leaves a number pending.
// Returns how many lines the line skip passed itself.
inline std::int64_t SkipLines(TextFile& file, std::int64_t lines) {
  std::int64_t bySkip = 0;
  for (std::int64_t skipped = 0; skipped < lines && pendingIoResult == 0; ++skipped) {
    const std::int64_t passed = ::SkipLines(file, lines - skipped - 1);
    bySkip += passed;
    skipped += passed;
    ReadLineEnd(file);
  }
  return bySkip;
}

inline void SkipLinesByRules(TextFile& file, std::int64_t lines) {
  for (std::int64_t line = 0; line < lines && pendingIoResult == 0; ++line) {
    ReadLineEndByRules(file);
  }
}

}  // namespace segment
