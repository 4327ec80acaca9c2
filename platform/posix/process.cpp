// Only generic POSIX code: start and end of the process, and code addresses.
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/platform.h"

namespace os {

namespace {

std::uintptr_t loadBias = 0;

int TakeLoadBias(dl_phdr_info* info, std::size_t, void*) {
  loadBias = info->dlpi_addr;  // the first object reported is the executable itself
  return 1;
}

}  // namespace

void StartProcess() {
  // A standard descriptor that is closed would be taken by the next file opened, and the report
  // meant for standard output would land in it. /dev/null holds the number instead.
  for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) < 0 && errno == EBADF) {
      const int opened = open("/dev/null", O_RDWR);
      if (opened >= 0 && opened != descriptor) {
        dup2(opened, descriptor);
        close(opened);
      }
    }
  }
  // A write to a pipe whose reader has gone fails with broken pipe, as on Windows, instead of
  // ending the process before its exit code is set.
  signal(SIGPIPE, SIG_IGN);
  dl_iterate_phdr(TakeLoadBias, nullptr);
}

void ExitProcess(std::uint32_t exitCode) {
  _exit(static_cast<int>(exitCode & 0xFF));
}

std::uintptr_t LinkTimeAddress(std::uintptr_t runTimeAddress) {
  return runTimeAddress - loadBias;
}

}  // namespace os
