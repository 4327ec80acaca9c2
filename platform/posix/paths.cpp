// Only generic POSIX code: names of drive C: mapped onto the host's file system.
//
// The current directory is the root of drive C:. "C:\a\b", "c:\a\b", "\a\b", "a\b" and "C:a\b"
// all name ./a/b. "." and ".." are resolved by their text, and ".." at the root stays at the root,
// so no name can leave the drive. "/" separates parts as "\" does.
#include <array>
#include <cstring>

#include "platform/posix/posix.h"

namespace os::posix {

namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// The bytes that end a part: a separator and the zero byte. One lookup a byte, where the tests
// one by one take three: the input file's name is mapped at every open.
constexpr std::array<bool, 256> partEnds = [] {
  std::array<bool, 256> ends{};
  ends['\0'] = true;
  ends['\\'] = true;
  ends['/'] = true;
  return ends;
}();

bool EndsPart(char c) {
  return partEnds[static_cast<unsigned char>(c)];
}

}  // namespace

bool MapHostPath(const char* name, char (&hostPath)[hostPathSize]) {
  const char* rest = name;
  if (IsSeparator(name[0]) && IsSeparator(name[1])) {
    return false;  // a "\\server\share" name: no such path on this host
  }
  if (name[0] != '\0' && name[1] == ':') {
    if (name[0] != 'C' && name[0] != 'c') {
      return false;  // another drive
    }
    rest = name + 2;
  }

  // Parts are appended after "." one by one; each starts with the "/" that joins it. `partStart`
  // remembers where each kept part begins, so ".." can take the last one off again.
  std::size_t length = 1;
  hostPath[0] = '.';
  std::size_t partStart[hostPathSize];
  std::size_t parts = 0;
  while (*rest != '\0') {
    while (IsSeparator(*rest)) {
      ++rest;
    }
    const char* end = rest;
    while (!EndsPart(*end)) {
      ++end;
    }
    const std::size_t partLength = static_cast<std::size_t>(end - rest);
    if (partLength == 0 || (partLength == 1 && rest[0] == '.')) {
      // an empty part or ".": stays where it is
    } else if (partLength == 2 && rest[0] == '.' && rest[1] == '.') {
      if (parts > 0) {
        length = partStart[--parts];
      }
    } else {
      if (length + 1 + partLength >= hostPathSize) {
        return false;  // cannot happen for names of up to 255 bytes
      }
      partStart[parts++] = length;
      hostPath[length++] = '/';
      std::memcpy(hostPath + length, rest, partLength);
      length += partLength;
    }
    rest = end;
  }
  hostPath[length] = '\0';
  return true;
}

}  // namespace os::posix
