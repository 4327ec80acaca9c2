/* Loaded into dunmar for a benchmark run (LD_PRELOAD), it serves the reads of the input file
   from a copy in memory, so that a run's time is that of the reading and counting code alone,
   with no system call behind each read: that is how bench/run shows what a change to the line
   steps does to their speed, which the read calls' own time, several times as long, hides in
   the ratio to the floor. Every file is opened and closed as without it; only the reads of a
   descriptor opened for a name ending in "dunmar.in" are answered here, from the file's bytes
   as they were at its first open, each open reading it from its start again. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static char* bytes;
static long size;
static long position;
static int input = -1; /* the descriptor whose reads are served, or -1 */

static const char inputName[] = "dunmar.in";

/* The whole file, read once with the real calls. */
static void LoadInput(const char* path) {
  FILE* file = fopen(path, "rb");
  if (file == NULL || fseek(file, 0, SEEK_END) != 0 || (size = ftell(file)) < 0 ||
      fseek(file, 0, SEEK_SET) != 0 || (bytes = malloc(size > 0 ? (size_t)size : 1)) == NULL ||
      fread(bytes, 1, (size_t)size, file) != (size_t)size) {
    fprintf(stderr, "memory_reads: cannot load %s\n", path);
    abort();
  }
  fclose(file);
}

/* The real functions are looked up behind this library, each at its first call; a function
   pointer is stored through an object pointer, as ISO C converts no object pointer to one. */

int openat(int directory, const char* path, int flags, ...) {
  static int (*real)(int, const char*, int, ...);
  if (real == NULL) {
    *(void**)&real = dlsym(RTLD_NEXT, "openat");
  }
  va_list arguments;
  va_start(arguments, flags);
  const int mode = va_arg(arguments, int);
  va_end(arguments);
  const int descriptor = real(directory, path, flags, mode);
  const size_t length = strlen(path);
  const size_t nameLength = sizeof inputName - 1;
  if (descriptor >= 0 && length >= nameLength &&
      strcmp(path + length - nameLength, inputName) == 0) {
    if (bytes == NULL) {
      LoadInput(path);
    }
    input = descriptor;
    position = 0;
  }
  return descriptor;
}

int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const int mode = va_arg(arguments, int);
  va_end(arguments);
  return openat(AT_FDCWD, path, flags, mode);
}

/* The same function under the name that programs built for large files call. */
int open64(const char* path, int flags, ...) __attribute__((alias("open")));

ssize_t read(int descriptor, void* target, size_t count) {
  static ssize_t (*real)(int, void*, size_t);
  if (real == NULL) {
    *(void**)&real = dlsym(RTLD_NEXT, "read");
  }
  if (descriptor != input) {
    return real(descriptor, target, count);
  }
  const long left = size - position;
  const size_t served = count < (size_t)left ? count : (size_t)left;
  memcpy(target, bytes + position, served);
  position += (long)served;
  return (ssize_t)served;
}

int close(int descriptor) {
  static int (*real)(int);
  if (real == NULL) {
    *(void**)&real = dlsym(RTLD_NEXT, "close");
  }
  if (descriptor == input) {
    input = -1;
  }
  return real(descriptor);
}
