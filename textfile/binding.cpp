// Binding a record to a path name.
#include <cstring>

#include "textfile/textfile.h"

namespace {

// The line end that every record gets: 0 LF, 1 CR LF, 2 CR, anything else none.
constexpr int defaultLineEndStyle = 1;

}  // namespace

// Binds as always, whatever is pending and whatever state the record was in: an open handle is
// forgotten, not closed, so callers bind only records that are not open.
void AssignText(TextFile& file, const char* name) {
  std::memset(&file, 0, sizeof file);
  file.handle = invalidHandle;
  file.mode = TextMode::Closed;
  file.bufferSize = textBufferSize;
  file.bufferRef = file.buffer;
  file.openHandler = OpenTextHandle;
  switch (defaultLineEndStyle) {
    case 0:
      file.lineEnd[0] = 1;
      file.lineEnd[1] = '\n';
      break;
    case 1:
      file.lineEnd[0] = 2;
      file.lineEnd[1] = '\r';
      file.lineEnd[2] = '\n';
      break;
    case 2:
      file.lineEnd[0] = 1;
      file.lineEnd[1] = '\r';
      break;
    default:
      break;
  }
  // Up to 255 bytes; the zero byte behind them remains from the clearing above.
  const std::size_t length = strnlen(name, sizeof file.name - 1);
  std::memcpy(file.name, name, length);
}
