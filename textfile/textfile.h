// Text files: the TextFile record and every operation on it. A text-file operation never stops
// the program and returns no status: it leaves its outcome in pendingIoResult, and the caller's
// check turns a nonzero value into a run-time error.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"
#include "textfile/fast_paths.h"
#include "textfile/general_step.h"
#include "textfile/line_step.h"

using Handle = os::Handle;
inline constexpr Handle invalidHandle = os::invalidHandle;

enum class TextMode : std::uint32_t {
  Closed = 0xD7B0,
  Reading = 0xD7B1,
  Writing = 0xD7B2,
  // any other value: the record was never bound
};

struct TextFile;
using TextHandler = void (*)(TextFile& file);

struct TextFile {
  Handle handle;  // invalidHandle when there is none
  TextMode mode;
  std::int32_t bufferSize;   // 256
  std::int32_t bufferPos;    // next byte to take (reading) or to fill (writing)
  std::int32_t bufferEnd;    // valid bytes in the buffer (reading)
  std::uint8_t* bufferRef;   // always the record's own buffer
  TextHandler openHandler;   // obtains the handle and installs the three below
  TextHandler inOutHandler;  // reading: refills the buffer; writing: hands the bytes over
  TextHandler flushHandler;  // end of a statement; set only for output to a character device
  TextHandler closeHandler;  // releases the handle
  std::uint8_t userData[32];
  char name[256];           // 0 to 255 bytes and a zero byte
  std::uint8_t lineEnd[4];  // a length byte and up to three bytes
  // Room in front of the buffer: the first bytes of a line that a refill splits are copied there,
  // right in front of the bytes that go on with it, so that the line is read in one step.
  std::uint8_t frontRoom[64];
  std::uint8_t buffer[256];
  // Room behind the buffer: the stop byte behind a full buffer, and the bytes that the reading
  // steps look at past the valid ones (they decide nothing by them).
  std::uint8_t backRoom[64];
};

// The byte that every refill and every open stores just behind the valid bytes: no digit, no
// blank, no sign, no line end and no 26, so that each reading step stops at it by itself at the
// end of the data, without a test of its position.
inline constexpr std::uint8_t stopByte = '#';

// The buffer with the room around it, as one run of bytes of the record: from buffer - 64 to
// buffer + 320.
inline std::uint8_t* BufferBytes(TextFile& file) {
  return reinterpret_cast<std::uint8_t*>(&file) + offsetof(TextFile, buffer);
}

// The stop byte at `end`, the valid bytes' count: bufferEnd, or the count a read gave it from,
// which a refill has at hand already widened.
inline void StoreStopByte(TextFile& file, std::int64_t end) {
  BufferBytes(file)[end] = stopByte;
}

inline void StoreStopByte(TextFile& file) {
  StoreStopByte(file, file.bufferEnd);
}

inline constexpr std::int32_t textBufferSize = 256;

// A text of 0 to 255 bytes with its length in front.
struct ShortText {
  std::uint8_t length;
  std::uint8_t bytes[255];
};

// The outcome of the last failed text-file operation; 0 when nothing is pending.
extern std::uint16_t pendingIoResult;

// Numbers left in pendingIoResult by the text-file operations themselves.
inline constexpr std::uint16_t writeFailed = 101;
inline constexpr std::uint16_t fileNotAssigned = 102;
inline constexpr std::uint16_t fileNotOpen = 103;
inline constexpr std::uint16_t fileNotOpenForInput = 104;
inline constexpr std::uint16_t fileNotOpenForOutput = 105;
inline constexpr std::uint16_t invalidNumber = 106;

// The three standard handles, obtained at start-up. An empty name opens on one of them, and
// CloseText never releases them.
extern Handle stdInputHandle;
extern Handle stdOutputHandle;
extern Handle stdErrorHandle;

// Binding, opening and closing.
void AssignText(TextFile& file, const char* name);
void ResetText(TextFile& file);
void RewriteText(TextFile& file);
void CloseText(TextFile& file);

// Reading. The common cases are finished inline, in the caller's loop; everything else goes to
// the full rules.
void ReadIntegerByRules(TextFile& file, std::int32_t& target);
void ReadLineEndByRules(TextFile& file);

// The inline steps look at the buffer 32 bytes at a time, so they need a buffer-full of 32 or
// more; a shorter one, at the end of a small file, goes to the full rules.
inline bool ReadyForFastReading(const TextFile& file) {
  return pendingIoResult == 0 && file.mode == TextMode::Reading &&
         file.bufferEnd >= 2 * scan::chunkSize;
}

[[gnu::always_inline]] inline void ReadInteger(TextFile& file, std::int32_t& target) {
  if (ReadyForFastReading(file)) {
    const std::int32_t pos = file.bufferPos;
    const fast::ByteClasses classes = fast::ClassesFrom(file.buffer, pos, file.bufferEnd);
    std::int32_t value;
    const std::int32_t stop = fast::NumberAt(file.buffer, pos, classes, value);
    if (stop != 0) {
      file.bufferPos = pos + stop;
      target = value;
      return;
    }
  }
  ReadIntegerByRules(file, target);
}

// Reading files have no flushHandler, so this does nothing at all on them: the next read goes
// on from the same place on the same line.
inline void ReadEnd(TextFile& file) {
  if (file.flushHandler != nullptr) {
    file.flushHandler(file);
  }
}

[[gnu::always_inline]] inline void ReadLineEnd(TextFile& file) {
  if (ReadyForFastReading(file)) {
    const std::int32_t next = fast::PastLineEnd(file.buffer, file.bufferPos, file.bufferEnd);
    if (next != 0) {
      file.bufferPos = next;
      return;
    }
  }
  ReadLineEndByRules(file);
}

// Whether the line steps below may look at the buffer: nothing pending, a record open for
// reading, and no flushHandler to call at the end of a statement. Whatever the buffer holds,
// the stop byte behind it ends every step there.
inline bool ReadyForLineSteps(const TextFile& file) {
  return pendingIoResult == 0 && file.mode == TextMode::Reading && file.flushHandler == nullptr;
}

using linestep::PairLineStep;

// The first bytes of a number that a refill split (none when the refill came in the blanks in
// front of it): they stand in the room in front of the buffer until the next refill.
struct SplitToken {
  const std::uint8_t* bytes;
  std::int32_t length;
};

using linestep::longestSplitStart;

// What a line step that the plain one declined leaves: which steps of the line are still to be
// taken, and the numbers read, as one word (linestep::PairOf). In that word, rather than as two
// numbers, the result goes back in two registers: GCC builds a step and two numbers on the stack
// and loads them from there in two words, which the processor cannot forward from the three
// stores and so waits for them.
struct PairLineResult {
  PairLineStep step;
  std::uint64_t pair;
};

// Whether a line step has read numbers into the targets: all of the line, or the numbers in front
// of a refill in the second number or after them. The other steps leave the targets as they were.
inline bool NumbersRead(PairLineStep step) {
  return step == PairLineStep::done || step > PairLineStep::inFirst;
}

// The refill in the line at bufferPos that SplitStep found it comes in: the buffer-full's last
// bytes, the line's among them, go in front of the buffer, every byte is taken, and the buffer is
// refilled, as the rules refill it there.
void RefillInSplitLine(TextFile& file);

// The line that RefillInSplitLine refilled in, its first `left` bytes in front of the buffer,
// when the plain or the short step declines it: by the general step, or else the step it goes on
// from, with the numbers in front of the refill and the split number's first bytes in `split`.
PairLineResult ReadSplitLineDeclined(TextFile& file, PairLineStep step, std::int32_t left,
                                     SplitToken& split);

// Where the refill at the end of the `left` (0 to 47) bytes of a line of another shape comes in,
// by the classes of the general step: tokens (the runs of bytes above 32) and blanks, with none
// of the bytes 10 to 26 in front of the refill but a CR as its last byte. The rules' classes are
// then the same: the blanks are the bytes up to 32 that a read passes over in front of a number,
// and the CR, the one byte that a line end search behind the second number stops at, ends the
// line. The two places behind both numbers come last.
enum class SplitPlace : std::uint8_t {
  none,         // a byte of 10 to 26 in front of the CR, or a number the rules would not take
  firstNumber,  // in the blanks in front of the first token, or in it
  secondNumber,
  lineEnd,   // right behind a CR that ends the line
  lineText,  // behind the second number, in front of the line end
};

// What PrepareGeneralSplitLine finds in front of the refill: its place, and for one behind both
// numbers, those numbers, checked.
struct GeneralSplit {
  SplitPlace place;
  std::uint64_t numbers;
};

// ReadGeneralSplitLine's steps in front of the refill and behind it; see line_step.cpp. The first
// copies the line's first bytes in front of the buffer and takes every byte, unless it finds none.
GeneralSplit PrepareGeneralSplitLine(TextFile& file, std::int32_t left);
PairLineResult ReadGeneralSplitLineAfterRefill(TextFile& file, std::int32_t left,
                                               GeneralSplit found, SplitToken& split);

// ReadGeneralSplitLineAfterRefill's two ways: for a refill behind both numbers, the rest of the
// line end step in the new bytes; for one in front of them or in one, the step after the refill
// when the general step declines the line read from the copy of its first `left` bytes.
PairLineResult ReadGeneralSplitLineEnd(TextFile& file, GeneralSplit found);
PairLineResult RefilledLineDeclined(TextFile& file, std::int32_t left, SplitToken& split);

// The line at bufferPos, its first `left` (0 to 47) bytes the last of the buffer, when the general
// step declines it: when those bytes are the start of a line of another shape (or of the plain
// one), the refill in it is made at once and the line read across it; otherwise the step it goes
// on from, with the numbers in front of the refill and the split number's first bytes in
// `split`. fromFirst, and nothing read, for a line the refill does not split or one for the
// rules.
//
// The refill is made here, in the line loop's own frame, with the steps in front of it and behind
// it out of line: a return that a read comes back through is one the processor has not kept
// through the system call, and a wrong guess there costs about 1 % of a 256-byte read. So the read
// comes back through FillBuffer alone, as the plain and the short steps' refills do
// (RefillInSplitLine hands on to the handler as its last step).
[[gnu::always_inline]] inline PairLineResult ReadGeneralSplitLine(TextFile& file, std::int32_t left,
                                                                  SplitToken& split) {
  const GeneralSplit found = PrepareGeneralSplitLine(file, left);
  if (found.place == SplitPlace::none) {
    return {PairLineStep::fromFirst, 0};
  }
  file.inOutHandler(file);
  return ReadGeneralSplitLineAfterRefill(file, left, found, split);
}

// ReadOtherShapeLine for a line that no refill splits: the general step on the `left` bytes.
PairLineResult ReadOtherShapeLineInBuffer(TextFile& file, std::int32_t left);

// The line at bufferPos, the `left` bytes from it the last of the buffer, when the plain step
// declines it and it is no plain line that a refill splits: by the general step, across the
// refill when one splits it (a line in the last 47 bytes is taken for a split one first, since
// one there mostly is), with the refill made at once; otherwise the step it goes on from, with
// the numbers in front of the refill and the split number's first bytes in `split`. fromFirst,
// and nothing read, for a line for the rules.
[[gnu::always_inline]] inline PairLineResult ReadOtherShapeLine(TextFile& file, std::int32_t left,
                                                                SplitToken& split) {
  if (left <= longestSplitStart) {
    const PairLineResult result = ReadGeneralSplitLine(file, left, split);
    if (result.step != PairLineStep::fromFirst) {
      return result;
    }
  }
  return ReadOtherShapeLineInBuffer(file, left);
}

// What a split line's step leaves to its caller: the step to go on from, and the numbers read in
// front of the refill.
inline PairLineStep LeaveSplitLine(const PairLineResult& result, std::int32_t& first,
                                   std::int32_t& second) {
  if (NumbersRead(result.step)) {
    first = linestep::FirstOfPair(result.pair);
    second = linestep::SecondOfPair(result.pair);
  }
  return result.step;
}

// The run that the lines behind the line where ReadIntegerPairLines stopped go to first: short
// lines (linestep::ShortPairLine), by the step without signs until a line has one and by the step
// with them from then on, or lines of other shapes (the general step).
enum class LineRun : std::uint8_t { shortLines, signedShortLines, otherShapes };

// What the line loops below give the numbers of the lines they read whole to, each line's two
// as one word (linestep::PairOf), in the lines' order: `visit(pair)` takes one line, and
// `visit.Four(pairs)` four read one after the other, which the short and the plain loops give
// where they can, so that a visit that takes lines four at a time counts none of them one by one;
// `visit.Some(pairs, count)` takes the first `count` (0 to 3) of four, when a line ended a group
// of four, and may read all four words. EachLine makes a visit of a callable that takes one line.
template <typename One>
struct EachLine {
  One one;
  void operator()(std::uint64_t pair) { one(pair); }
  void Four(const std::uint64_t (&pairs)[4]) {
    for (const std::uint64_t pair : pairs) {
      one(pair);
    }
  }
  void Some(const std::uint64_t (&pairs)[4], std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
      one(pairs[i]);
    }
  }
};

// EachLine{callable}: written out, as clang 14 deduces no template arguments for an aggregate.
template <typename One>
EachLine(One) -> EachLine<One>;

// What ReadSplitPlainLine finds at a line that the plain step declined: the step of the line that
// the refill at the buffer's end comes in (linestep::SplitStep), fromFirst when no refill splits
// a plain line there, and done once the line is read across the refill; and the line's `rest`,
// its bytes from bufferPos to the buffer's end.
struct DeclinedPlainLine {
  PairLineStep step;
  std::int32_t rest;
};

// The line that ReadSplitPlainLine read across the refill: its length, and the place just past
// it, in the new bytes. A length of 0 for none.
struct SplitPlainLineRead {
  const std::uint8_t* after;
  std::uint32_t length;
};

// The line at `line`, which the plain step declined, with the record's position moved to it:
// when it is the start of a plain line that the refill at the buffer's end splits, the refill is
// made (RefillInSplitLine) and the line read by the plain step from the copy of its first bytes
// in front of the buffer, its numbers in `pair`. Otherwise it is read no such way, and
// `declined` says what the caller does with it. The shape is taken again here rather than kept
// from the plain step, which would hold registers in the loop for a line or two a buffer-full.
[[gnu::always_inline]] inline SplitPlainLineRead ReadSplitPlainLine(TextFile& file,
                                                                    const std::uint8_t* line,
                                                                    std::uint64_t& pair,
                                                                    DeclinedPlainLine& declined) {
  std::uint8_t* const buffer = BufferBytes(file);
  const auto pos = static_cast<std::int32_t>(line - buffer);
  file.bufferPos = pos;
  const std::int32_t rest = file.bufferEnd - pos;
  declined.rest = rest;
  declined.step = rest <= longestSplitStart
                      ? linestep::SplitStep(line, rest, linestep::NonDigitsFrom(line))
                      : PairLineStep::fromFirst;
  if (declined.step == PairLineStep::fromFirst) {
    return {line, 0};
  }
  RefillInSplitLine(file);
  const std::uint8_t* const copy = buffer - rest;
  const auto next = static_cast<std::uint32_t>(linestep::PlainPairLine(copy, pair));
  if (next != 0) {
    declined.step = PairLineStep::done;
  }
  return {copy + next, next};
}

// Four plain lines from `line` on, one after the other, the line a refill splits among them
// read across the refill (ReadSplitPlainLine): how many were read whole, with `line` just past
// them and their numbers in `pairs`. Fewer than four when a line is declined (`declined` says
// what it is) or just behind a short line that a refill split (`declined` says done). Written
// out four times, so that each line's numbers go to a place of their own, with no count of them.
[[gnu::always_inline]] inline std::uint32_t FourPlainLines(TextFile& file,
                                                           const std::uint8_t*& line,
                                                           std::uint64_t (&pairs)[4],
                                                           DeclinedPlainLine& declined) {
#pragma GCC unroll 4
  for (std::uint32_t i = 0; i < 4; ++i) {
    const std::size_t next = linestep::PlainPairLine(line, pairs[i]);
    if (next != 0) [[likely]] {
      line += next;
      continue;
    }
    const SplitPlainLineRead across = ReadSplitPlainLine(file, line, pairs[i], declined);
    if (across.length == 0) {
      return i;
    }
    line = across.after;
    if (across.length <= linestep::shortLineLength) {
      return i + 1;
    }
  }
  return 4;
}

// Up to four lines from `line` on, one after the other, by `step` (a line step): how many it
// took, with `line` just past them and their numbers in `pairs`, in their order. Written out
// four times, so that each line's numbers go to a place of their own, with no count of them.
template <typename Step>
[[gnu::always_inline]] inline std::uint32_t FourLines(const std::uint8_t*& line,
                                                      std::uint64_t (&pairs)[4], Step step) {
#pragma GCC unroll 4
  for (std::uint32_t i = 0; i < 4; ++i) {
    const auto next = step(line, pairs[i]);
    if (next == 0) {
      return i;
    }
    line += next;
  }
  return 4;
}

// Groups of four lines from `line` on by `step` (a line step), in a loop of their own that tests
// `left` once a group, while `left` is 4 or more: each group that `step` takes whole goes to
// `visit.Four`, with `left` counted down. The number of lines read of the last group, below 4
// when `step` declines one of them, with `line` just past them and their numbers in `pairs`.
template <typename Step, typename Visit>
[[gnu::always_inline]] inline std::uint32_t LineGroups(const std::uint8_t*& line,
                                                       std::int64_t& left,
                                                       std::uint64_t (&pairs)[4], Visit& visit,
                                                       Step step) {
  std::uint32_t read;
  do {
    read = FourLines(line, pairs, step);
    if (read != 4) {
      break;
    }
    visit.Four(pairs);
    left -= 4;
  } while (left >= 4);
  return read;
}

// Up to `left` lines of two numbers read one after the other, each as ReadInteger, ReadEnd,
// ReadInteger and ReadLineEnd read it, in one step where it can: a whole line in the buffer, or
// the line a refill splits, read across the refill that the rules make in it. The loop keeps the
// position in a register and reads four lines at a time where it can (FourPlainLines): `visit`
// gets the numbers of each line that is read whole (see EachLine), and `left` counts them down.
// done when the lines it took are read whole: all of them (`left` is 0), or up to one behind which
// another run goes on (`left` is above 0, and `run` says which: behind a line of another shape,
// which the general step read, ReadGeneralPairLines; behind a short line that a refill split,
// ReadShortPairLines). Otherwise the step that the line at bufferPos goes on from (by the rules,
// with the check after each), its numbers read so far in `first` and `second`, and that line is
// neither visited nor counted. For a record that ReadyForLineSteps finds ready; a caller that
// checks after every step (and stops at the first failure) knows it ready from one test to the next
// close or open.
template <typename Visit>
[[gnu::always_inline]] inline PairLineStep ReadIntegerPairLines(TextFile& file, std::int64_t& left,
                                                                std::int32_t& first,
                                                                std::int32_t& second,
                                                                SplitToken& split, LineRun& run,
                                                                Visit& visit) {
  const std::uint8_t* line = BufferBytes(file) + file.bufferPos;
  DeclinedPlainLine declined;
  while (left > 0) {
    if (left >= 4) {
      // Groups of four, in a loop of their own that tests `left` once a group: the compiler lays
      // out the plain loop about two instructions a line better so.
      std::uint64_t pairs[4];
      std::uint32_t read;
      do {
        read = FourPlainLines(file, line, pairs, declined);
        if (read != 4) {
          break;
        }
        visit.Four(pairs);
        left -= 4;
      } while (left >= 4);
      if (read == 4) {
        continue;
      }
      // A group that a line ended: the ones in front of it go to the visit one by one.
      for (std::uint32_t i = 0; i < read; ++i) {
        visit(pairs[i]);
      }
      left -= read;
    } else {
      // Fewer than four left: one at a time, the line a refill splits read as in the groups.
      std::uint64_t pair;
      const std::size_t next = linestep::PlainPairLine(line, pair);
      if (next != 0) {
        line += next;
        visit(pair);
        --left;
        continue;
      }
      const SplitPlainLineRead across = ReadSplitPlainLine(file, line, pair, declined);
      if (across.length != 0) {
        line = across.after;
        visit(pair);
        --left;
        if (across.length > linestep::shortLineLength) {
          continue;
        }
      }
    }
    if (declined.step == PairLineStep::done) {
      // Behind a short line that a refill split: the lines behind it are mostly short too.
      file.bufferPos = static_cast<std::int32_t>(line - BufferBytes(file));
      run = LineRun::shortLines;
      return PairLineStep::done;
    }
    // Mostly a line of another shape, which sends the lines behind it to ReadGeneralPairLines,
    // which reads their run; else a split line that the plain step declined after the refill, or
    // a line for the rules.
    const PairLineResult other =
        declined.step == PairLineStep::fromFirst
            ? ReadOtherShapeLine(file, declined.rest, split)
            : ReadSplitLineDeclined(file, declined.step, declined.rest, split);
    if (other.step != PairLineStep::done) {
      return LeaveSplitLine(other, first, second);
    }
    // A line of another shape: the lines behind it go to ReadGeneralPairLines first.
    --left;
    visit(other.pair);
    run = LineRun::otherShapes;
    return PairLineStep::done;
  }
  file.bufferPos = static_cast<std::int32_t>(line - BufferBytes(file));
  return PairLineStep::done;
}

// Lines of other shapes come in runs: after ReadIntegerPairLines has stopped behind one, the
// lines behind it go to the general step first, as long as it takes them, and so does the line
// that a refill splits among them (see ReadGeneralSplitLine), read across the refill made at
// once; `visit`, `left` and the result as for ReadIntegerPairLines, which takes the line at
// bufferPos when the result is done and `left` is above 0.
template <typename Visit>
[[gnu::always_inline]] inline PairLineStep ReadGeneralPairLines(TextFile& file, std::int64_t& left,
                                                                std::int32_t& first,
                                                                std::int32_t& second,
                                                                SplitToken& split, Visit& visit) {
  std::uint8_t* const buffer = BufferBytes(file);
  const std::uint8_t* stop = buffer + file.bufferEnd;
  const std::uint8_t* line = buffer + file.bufferPos;
  while (left > 0) {
    std::uint64_t pair;
    if (left >= 4) {
      // Four at a time; when one of them is declined, the ones in front of it go to the visit
      // at once (visit.Some), which may read all four words: they start at 0, as in the short
      // loop.
      std::uint64_t pairs[4]{};
      const std::uint32_t read = LineGroups(
          line, left, pairs, visit,
          [stop](const std::uint8_t* at, std::uint64_t& numbers) __attribute__((always_inline)) {
            return generalstep::PastPairLineBefore(at, stop, numbers);
          });
      if (read == 4) {
        continue;
      }
      visit.Some(pairs, read);
      left -= read;
    } else if (generalstep::PairLineBefore(line, stop, pair)) {
      visit(pair);
      --left;
      continue;
    }
    if (stop - line > longestSplitStart) {
      break;
    }
    // A line that the refill at the buffer's end may split: as ReadGeneralSplitLine, but a line
    // split in front of its numbers or in one of them is read right here, by the general step from
    // the copy of its first bytes, and only a line it declines, or one split behind both numbers,
    // goes to a step out of line: one call less behind most reads, with its entry and exit, and
    // about 3 % fewer instructions on files of lines of other shapes.
    file.bufferPos = static_cast<std::int32_t>(line - buffer);
    const auto rest = static_cast<std::int32_t>(stop - line);
    const GeneralSplit found = PrepareGeneralSplitLine(file, rest);
    if (found.place == SplitPlace::none) {
      break;
    }
    file.inOutHandler(file);
    if (found.place < SplitPlace::lineEnd) {
      stop = buffer + file.bufferEnd;
      line = buffer - rest;
      if (!generalstep::PairLineBefore(line, stop, pair)) [[unlikely]] {
        return LeaveSplitLine(RefilledLineDeclined(file, rest, split), first, second);
      }
      visit(pair);
      --left;
      continue;
    }
    const PairLineResult other = ReadGeneralSplitLineEnd(file, found);
    if (other.step != PairLineStep::done) {
      return LeaveSplitLine(other, first, second);
    }
    // The line end step may have refilled again, when the rest of the line ran past the new
    // bytes: the loop goes on from the buffer as that step left it, its end taken only now.
    stop = buffer + file.bufferEnd;
    line = buffer + file.bufferPos;
    visit(other.pair);
    --left;
  }
  file.bufferPos = static_cast<std::int32_t>(line - buffer);
  return PairLineStep::done;
}

// Short lines come in runs too: the lines behind a short one go to the short step first, as
// long as it takes them, and so does the line that a refill splits among them when fewer bytes
// than a short line are left, read across the refill as ReadIntegerPairLines reads it; `visit`,
// `left` and the result as for ReadIntegerPairLines, which takes the line at bufferPos when the
// result is done and `left` is above 0. The step without signs hands the first short line with a
// "-" to the step with signs, which takes the run on from there: the result is then done, with
// `run` set to signedShortLines.
template <linestep::Signs signs, typename Visit>
[[gnu::always_inline]] inline PairLineStep ReadShortPairLines(TextFile& file, std::int64_t& left,
                                                              std::int32_t& first,
                                                              std::int32_t& second,
                                                              SplitToken& split, LineRun& run,
                                                              Visit& visit) {
  std::uint8_t* const buffer = BufferBytes(file);
  const std::uint8_t* line = buffer + file.bufferPos;
  while (left > 0) {
    std::uint64_t pair;
    std::size_t next;
    if (left >= 4) {
      // Four at a time; when one of them is declined, the ones in front of it go to the visit at
      // once (visit.Some). Inline always: with the two short steps, GCC would otherwise call the
      // step with signs at every line. The words start at 0: a visit may copy more of them than
      // were read (see EachLine), and GCC, which keeps them in registers here, would otherwise
      // keep those of an earlier group too, and save them at the refill of each buffer-full.
      std::uint64_t pairs[4]{};
      const std::uint32_t read = LineGroups(
          line, left, pairs, visit,
          [](const std::uint8_t* at, std::uint64_t& numbers) __attribute__((always_inline)) {
            return linestep::ShortPairLine<signs>(at, numbers);
          });
      if (read == 4) {
        continue;
      }
      visit.Some(pairs, read);
      left -= read;
    } else {
      next = linestep::ShortPairLine<signs>(line, pair);
      if (next != 0) {
        line += next;
        visit(pair);
        --left;
        continue;
      }
    }
    // Declined. Most such lines are no short lines, far from the buffer's end: they go to
    // ReadIntegerPairLines.
    const auto pos = static_cast<std::int32_t>(line - buffer);
    const std::int32_t rest = file.bufferEnd - pos;
    if (rest >= static_cast<std::int32_t>(linestep::shortLineLength)) [[likely]] {
      if constexpr (signs == linestep::Signs::none) {
        // A short line with a "-": the step with signs takes it and the run behind it.
        next = linestep::ShortPairLine<linestep::Signs::minus>(line, pair);
        if (next != 0) {
          line += next;
          visit(pair);
          --left;
          run = LineRun::signedShortLines;
        }
      }
      break;
    }
    // Fewer bytes are left than a short line holds, all in the chunk that the short step
    // classes, and the stop byte behind them: by the shape of that chunk, the line a refill
    // splits (see linestep::SplitStep), refilled at once and read from the copy of its first
    // bytes, or else a line for ReadIntegerPairLines. The shape is taken again, from a pointer
    // that the empty asm statement hides from the compiler: it would otherwise keep the short
    // step's shape for this path, about one line a buffer-full, in registers and stack slots
    // that every short line pays for.
    asm("" : "+r"(line));
    const PairLineStep step = linestep::SplitStep(line, rest, linestep::ShortNonDigitsFrom(line));
    if (step == PairLineStep::fromFirst) {
      break;
    }
    // The record at the split line, as in ReadIntegerPairLines. RefillInSplitLine moves it on at
    // once, so the store changes nothing; without it GCC lays out the plain loop about one
    // instruction a line worse.
    file.bufferPos = pos;
    RefillInSplitLine(file);
    line = buffer - rest;
    // The step with signs, which takes a split line with a "-" too, without a second attempt.
    next = linestep::ShortPairLine<linestep::Signs::minus>(line, pair);
    if (next != 0) {
      line += next;
      visit(pair);
      --left;
      continue;
    }
    const PairLineResult other = ReadSplitLineDeclined(file, step, rest, split);
    if (other.step != PairLineStep::done) {
      return LeaveSplitLine(other, first, second);
    }
    line = buffer + file.bufferPos;
    visit(other.pair);
    --left;
  }
  file.bufferPos = static_cast<std::int32_t>(line - buffer);
  return PairLineStep::done;
}

// Up to `left` lines read run by run, `run` the one to start with: ReadIntegerPairLines, and the
// runs of short lines and of other shapes that it sends the lines to. done when all are read;
// otherwise the step that the line at bufferPos goes on from, as ReadIntegerPairLines leaves it.
template <typename Visit>
[[gnu::always_inline]] inline PairLineStep ReadPairLineRuns(TextFile& file, std::int64_t& left,
                                                            std::int32_t& first,
                                                            std::int32_t& second, SplitToken& split,
                                                            LineRun& run, Visit& visit) {
  while (left > 0) {
    PairLineStep step = PairLineStep::done;
    if (run == LineRun::shortLines) {
      step =
          ReadShortPairLines<linestep::Signs::none>(file, left, first, second, split, run, visit);
      if (step != PairLineStep::done) {
        return step;
      }
      if (run == LineRun::signedShortLines) {
        // Back to the top, where the step with signs takes the run on: going straight on to it
        // does the same, but GCC then lays out the plain loop about 1 % worse.
        continue;
      }
    }
    if (run == LineRun::signedShortLines) {
      step =
          ReadShortPairLines<linestep::Signs::minus>(file, left, first, second, split, run, visit);
      if (step != PairLineStep::done) {
        return step;
      }
    }
    step = ReadIntegerPairLines(file, left, first, second, split, run, visit);
    if (step == PairLineStep::done && run == LineRun::otherShapes) {
      step = ReadGeneralPairLines(file, left, first, second, split, visit);
    }
    if (step != PairLineStep::done) {
      return step;
    }
  }
  return PairLineStep::done;
}

// One line of two numbers read as ReadIntegerPairLines reads each: the numbers go to `first` and
// `second`, and the result says which of the four steps are still to be taken.
[[gnu::always_inline]] inline PairLineStep ReadIntegerPairLineWhenReady(TextFile& file,
                                                                        std::int32_t& first,
                                                                        std::int32_t& second,
                                                                        SplitToken& split) {
  std::int64_t one = 1;
  LineRun run = LineRun::shortLines;
  EachLine keep{[&](std::uint64_t pair) {
    first = linestep::FirstOfPair(pair);
    second = linestep::SecondOfPair(pair);
  }};
  return ReadIntegerPairLines(file, one, first, second, split, run, keep);
}

// The rest of a ReadInteger whose number (or the blanks in front of it) a refill split: the bytes
// after the refill are gathered onto the split token's, as the rules do.
void ReadIntegerAfterRefill(TextFile& file, const SplitToken& split, std::int32_t& target);
// The rest of a ReadLineEnd whose CR was the last byte before a refill: a LF behind it is taken.
void ReadLineEndAfterRefill(TextFile& file);

// A number that a line step left: read whole, or its rest when the step's refill split it.
[[gnu::always_inline]] inline void ReadIntegerOrItsRest(TextFile& file, bool splitByRefill,
                                                        const SplitToken& split,
                                                        std::int32_t& target) {
  if (splitByRefill) {
    ReadIntegerAfterRefill(file, split, target);
  } else {
    ReadInteger(file, target);
  }
}

// Passes over up to `count` lines as as many ReadLineEnd would, refilling the buffer where they
// would; returns how many. It leaves a line the rules must take (one with a 26, a CR with no LF
// behind it in the buffer) to ReadLineEnd, and stops at the first refill that brings no bytes:
// the line it was in is then over, and a failed read is left pending for the next ReadLineEnd's
// check, as the rules leave it.
std::int64_t SkipLines(TextFile& file, std::int64_t count);

// Output.
void FormatDecimal(std::int32_t value, std::int32_t width, ShortText& destination,
                   std::int32_t maxLength);
void WriteString(TextFile& file, const ShortText& text, std::int32_t width);
void WriteEnd(TextFile& file);
void WriteLineEnd(TextFile& file);
void FlushText(TextFile& file);

// Inner operations, named because the handler slots and the run-time frame refer to them.
void OpenInMode(TextFile& file, TextMode requested);
void OpenTextHandle(TextFile& file);
void FillBuffer(TextFile& file);
void FlushBuffer(TextFile& file);
void ReleaseTextHandle(TextFile& file);
void OsOpen(TextFile& file, bool forWriting);
// The rest of a refill's read that os::ReadBytes did not bring to success: the bytes of a read
// made again, or 0 for a failure, left pending (or for a writer that has gone: the end of the
// file).
[[gnu::cold]] std::int32_t FinishFailedRead(TextFile& file);
std::uint32_t OsWrite(Handle handle, const std::uint8_t* bytes, std::uint32_t count);
void OsClose(Handle handle);
bool IsCharDevice(Handle handle);
void MapOsError(std::uint32_t code);
bool EnsureReadable(TextFile& file);
bool TakeByte(TextFile& file, ShortText& text, std::int32_t maxLength);
bool SkipBlanks(TextFile& file);
void GatherToken(TextFile& file, ShortText& token, std::int32_t maxLength);
// Converts the bytes of a token; errorPosition is 0 when they are a number, otherwise the
// 1-based position at which the conversion failed (and value is 0).
void ParseInteger(const std::uint8_t* bytes, std::int32_t length, std::int32_t& value,
                  std::int32_t& errorPosition);
// The same by the full grammar alone, for a token that fast::PlainDecimalValue did not take.
void ParseIntegerByRules(const std::uint8_t* bytes, std::int32_t length, std::int32_t& value,
                         std::int32_t& errorPosition);
void WriteBytes(TextFile& file, const std::uint8_t* bytes, std::int32_t count);
void WriteBlanks(TextFile& file, std::int32_t count);
