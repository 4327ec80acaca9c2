// Runs a program as a child process, with standard output as a pipe, a terminal, closed,
// /dev/full or a pipe without reader, and collects what it wrote and how it ended.
#pragma once

#include <string>
#include <vector>

namespace support {

// brokenPipe: a pipe whose reading end is closed before the program starts, so every write to
// it fails with a broken pipe (or raises SIGPIPE, when the program has not set it aside).
enum class Output { pipe, terminal, closed, devFull, file, brokenPipe };

struct RunOptions {
  std::vector<std::string> argv;
  std::string directory;  // the working directory; empty: the current one
  Output output = Output::pipe;
  std::string outputFile;  // for Output::file
  // When set, the program runs under strace, which records these calls into `traceFile`.
  std::string traceCalls;
  std::string traceFile;
  bool asOtherUser = false;              // run as the user "nobody" (the caller must be root)
  std::vector<std::string> environment;  // "NAME=value" settings added for the program
  std::vector<int> closedAtStart;        // standard descriptors (0, 1, 2) closed when it starts
  // When above 0, a program still running after this many seconds is ended by SIGALRM: a run
  // that should end but loops for ever fails instead of holding up the suite.
  unsigned timeoutSeconds = 0;
};

struct RunResult {
  int exitCode = -1;  // -1 when the program was ended by a signal
  int signal = 0;
  std::string out;  // standard output, for Output::pipe and Output::terminal
  std::string err;  // standard error
  // The lines of the Wine driver's own (tests/wine/run.cpp), taken out of standard error: each
  // run it started again, and why. Run() shows them in the test's log as well.
  std::string driverNotes;
};

RunResult Run(const RunOptions& options);

// The command that starts `program`: the words of DUNMAR_LAUNCHER, separated by blanks (such as
// the Wine driver and Wine's loader), when it is set, then the program.
std::vector<std::string> ProgramCommand(const std::string& program);

// The value of the environment variable `name`, or `otherwise` when it is unset or empty: how
// the process tests are pointed at another build (such as the Windows one under Wine).
std::string Setting(const char* name, const char* otherwise);

// A fresh folder under /tmp, and its removal.
std::string MakeScratchDirectory();
void RemoveTree(const std::string& path);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

// The lines of a strace log that record calls of `call` on descriptor `fd`.
std::vector<std::string> TracedCalls(const std::string& traceFile, const std::string& call, int fd);

}  // namespace support
