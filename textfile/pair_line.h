// The general step of a line of two numbers (pair_line.cpp), as the split line's step in
// line_step.cpp calls it: for a line from a position of the buffer, which may lie in the room in
// front of it.
#pragma once

#include <cstdint>

#include "textfile/textfile.h"

namespace fast {

// A whole line of two numbers from `pos` on, as ReadInteger, ReadInteger and ReadLineEnd read
// it, when none of the three asks for a refill or can fail and GeneralPairLine takes it. True,
// with the position past the line end in `next` and the numbers in `first` and `second`; false
// otherwise. The bytes from `pos` to `end` are valid, the stop byte stands at `end`, and 16 bytes
// in front of `pos` and 49 from it on can be read (the room behind the buffer holds them); `pos`
// may lie in the room in front of the buffer, where a split line's first bytes are copied.
[[gnu::always_inline]] inline bool PastNumberPairLine(const std::uint8_t* buffer, std::int32_t pos,
                                                      std::int32_t end, std::int32_t& first,
                                                      std::int32_t& second, std::int32_t& next) {
  const std::int32_t past = GeneralPairLine(buffer + pos, end - pos, first, second);
  next = pos + past;
  return past != 0;
}

}  // namespace fast
