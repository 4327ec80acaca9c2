// Preloaded into a program: counts the heap allocations it makes from the start of main to its
// exit, and writes the count to the file named by DUNMAR_ALLOCATION_LOG as it exits, through
// _exit or through exit.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}

namespace {

using Main = int (*)(int, char**, char**);
using StartMain = int (*)(Main, int, char**, void (*)(), void (*)(), void (*)(), void*);

bool counting = false;
unsigned long allocations = 0;
Main realMain = nullptr;

void Count() {
  if (counting) {
    ++allocations;
  }
}

int CountingMain(int argc, char** argv, char** environment) {
  counting = true;
  return realMain(argc, argv, environment);
}

void WriteCount() {
  const char* log = std::getenv("DUNMAR_ALLOCATION_LOG");
  if (log == nullptr) {
    return;
  }
  char text[32];
  const int length = std::snprintf(text, sizeof text, "%lu\n", allocations);
  const int fd = open(log, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd >= 0) {
    (void)!write(fd, text, static_cast<std::size_t>(length));
    close(fd);
  }
}

// Runs at a normal exit, whose own end does not go through the _exit below.
[[gnu::destructor]] void WriteCountAtExit() {
  WriteCount();
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) {
  Count();
  return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
  Count();
  return __libc_calloc(count, size);
}

void* realloc(void* block, std::size_t size) {
  Count();
  return __libc_realloc(block, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) {
  Count();
  return __libc_memalign(alignment, size);
}

int posix_memalign(void** block, std::size_t alignment, std::size_t size) {
  Count();
  *block = __libc_memalign(alignment, size);
  return *block != nullptr ? 0 : 12;
}

int __libc_start_main(Main main, int argc, char** argv, void (*init)(), void (*fini)(),
                      void (*rtldFini)(), void* stackEnd) {
  realMain = main;
  const auto start = reinterpret_cast<StartMain>(dlsym(RTLD_NEXT, "__libc_start_main"));
  return start(CountingMain, argc, argv, init, fini, rtldFini, stackEnd);
}

[[noreturn]] void _exit(int status) {
  WriteCount();
  syscall(SYS_exit_group, status);
  __builtin_unreachable();
}

}  // extern "C"
