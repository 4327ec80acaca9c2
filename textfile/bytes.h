// The byte classification of the reading fast paths, one implementation per processor family
// with the same operations and names: SSE2 on x86 (the Linux and both Windows programs), NEON
// on 64-bit ARM. The build's processor chooses; nothing else includes an intrinsics header.
#pragma once

#if defined(__aarch64__)
#include "textfile/arm64/bytes.h"
#elif defined(__SSE2__)
#include "textfile/x86/bytes.h"
#else
#error "no byte classification for this processor: textfile/x86 and textfile/arm64 have one each"
#endif
