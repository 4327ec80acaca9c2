// Starts a Windows program under Wine for the tests and hands back what it did, unchanged: its
// standard input, output and error and its exit code (or the signal that ended it).
//
//   wine_run WINE PROGRAM [ARGUMENT...]
//
// Two things are added, both against Wine's own failures while it sets a process up:
//
// - Address randomisation is turned off for Wine (as `setarch -R` does). With it on, the host
//   now and then has put something at the fixed address of Wine's shared user page, and Wine
//   gives up before the program starts ("failed to map the shared user data: c0000018").
// - A run is started again when Wine's client lost its connection to the server while the first
//   thread was being set up: exit code 1, nothing written to standard output, and the line
//   `startFailure` on standard error. The 0 in it is the thread's number, which the server
//   gives while setting the thread up, so the program had not run at all. It happens to a run
//   that reaches a server on its way out (the last process gone, and the server not kept
//   running): scripts/test keeps one running, and then it has not been seen. Nothing else is
//   retried. Each retry is named on standard error in a line of its own beginning "wine_run: ",
//   followed by what Wine wrote in that run, each line behind the same prefix.
//
// Whether a run wrote to standard output is seen for a pipe (which is passed through a pipe of
// our own, byte for byte as it comes), a file (its offset) and a closed descriptor; on a
// terminal or another device it is not, and such a run is never retried.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/personality.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

namespace {

constexpr const char* startFailure = "wine client error:0: recvmsg: Connection reset by peer";
constexpr int attempts = 3;
constexpr const char* prefix = "wine_run: ";

enum class Output { none, file, pipe, unseen };

Output ClassifyOutput() {
  struct stat info {};
  if (fstat(STDOUT_FILENO, &info) != 0)
    return Output::none;  // closed: nothing can be written
  if (S_ISREG(info.st_mode))
    return Output::file;
  if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) {
    // A pipe whose reader has gone is passed on as it is: every write to it fails.
    pollfd check{STDOUT_FILENO, 0, 0};
    if (poll(&check, 1, 0) == 1 && (check.revents & POLLERR) != 0)
      return Output::none;
    return Output::pipe;
  }
  return Output::unseen;
}

bool WriteAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t put = write(fd, bytes, size);
    if (put < 0 && errno == EINTR)
      continue;
    if (put <= 0)
      return false;
    bytes += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

struct Attempt {
  int status = 0;
  bool wroteOutput = false;
  std::string err;
};

Attempt RunOnce(char** command, Output output, unsigned alarmSeconds) {
  int errPipe[2];
  int outPipe[2] = {-1, -1};
  if (pipe2(errPipe, O_CLOEXEC) != 0 ||
      (output == Output::pipe && pipe2(outPipe, O_CLOEXEC) != 0)) {
    perror("wine_run: pipe");
    std::exit(125);
  }
  const off_t offsetBefore = output == Output::file ? lseek(STDOUT_FILENO, 0, SEEK_CUR) : 0;
  const pid_t child = fork();
  if (child < 0) {
    perror("wine_run: fork");
    std::exit(125);
  }
  if (child == 0) {
    signal(SIGPIPE, SIG_DFL);
    dup2(errPipe[1], STDERR_FILENO);
    if (outPipe[1] >= 0)
      dup2(outPipe[1], STDOUT_FILENO);
    if (alarmSeconds > 0)
      alarm(alarmSeconds);  // the caller's time limit, for the program itself
    execv(command[0], command);
    std::fprintf(stderr, "%scannot start %s: %s\n", prefix, command[0], std::strerror(errno));
    _exit(127);
  }
  close(errPipe[1]);
  if (outPipe[1] >= 0)
    close(outPipe[1]);

  // Wine's background programs, when this run has started them, inherit the pipes and hold them
  // open after the program has ended. So the run is over when the program has ended and all it
  // wrote before has been read (where the system cannot watch the process: when both pipes end).
  const int ended = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
  Attempt attempt;
  pollfd fds[3] = {{errPipe[0], POLLIN, 0}, {outPipe[0], POLLIN, 0}, {ended, POLLIN, 0}};
  bool programEnded = false;
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    const int ready = poll(fds, 3, programEnded ? 0 : -1);
    if (ready < 0 && errno == EINTR)
      continue;
    if (ready < 0 || (programEnded && ready == 0))
      break;
    if (fds[2].revents != 0) {
      programEnded = true;
      fds[2].fd = -1;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0)
        continue;
      char chunk[4096];
      const ssize_t got = read(fds[i].fd, chunk, sizeof chunk);
      if (got < 0 && errno == EINTR)
        continue;
      bool keep = got > 0;
      if (keep && i == 0) {
        attempt.err.append(chunk, static_cast<std::size_t>(got));
      } else if (keep) {
        attempt.wroteOutput = true;
        // When our reader has gone, the program's pipe loses its reader too, so its next write
        // fails as it would have.
        keep = WriteAll(STDOUT_FILENO, chunk, static_cast<std::size_t>(got));
      }
      if (!keep) {
        close(fds[i].fd);
        fds[i].fd = -1;
      }
    }
  }
  for (const int fd : {fds[0].fd, fds[1].fd, ended}) {
    if (fd >= 0)
      close(fd);
  }
  while (waitpid(child, &attempt.status, 0) < 0 && errno == EINTR) {
  }
  if (output == Output::file && lseek(STDOUT_FILENO, 0, SEEK_CUR) != offsetBefore)
    attempt.wroteOutput = true;
  return attempt;
}

bool HasLine(const std::string& text, const std::string& line) {
  std::istringstream lines(text);
  for (std::string each; std::getline(lines, each);) {
    if (each == line)
      return true;
  }
  return false;
}

bool FailedBeforeTheProgram(const Attempt& attempt, Output output) {
  return output != Output::unseen && WIFEXITED(attempt.status) &&
         WEXITSTATUS(attempt.status) == 1 && !attempt.wroteOutput &&
         HasLine(attempt.err, startFailure);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: wine_run WINE PROGRAM [ARGUMENT...]\n");
    return 125;
  }
  // Where the system forbids it (some containers do), the runs go on with randomisation, and
  // each says so.
  const int current = personality(0xffffffff);
  if (current < 0 || personality(static_cast<unsigned>(current) | ADDR_NO_RANDOMIZE) < 0) {
    std::fprintf(stderr, "%saddress randomisation stays on: %s\n", prefix, std::strerror(errno));
  }
  // A time limit set for the program (see the tests' process support) belongs to it, not to us.
  const unsigned alarmSeconds = alarm(0);
  signal(SIGPIPE, SIG_IGN);  // a reader that has gone shows as a failed write
  const Output output = ClassifyOutput();

  for (int attempt = 1;; ++attempt) {
    const Attempt run = RunOnce(argv + 1, output, alarmSeconds);
    if (attempt < attempts && FailedBeforeTheProgram(run, output)) {
      std::string note = std::string(prefix) + "Wine failed before the program started (\"" +
                         startFailure + "\"); starting it again, attempt " +
                         std::to_string(attempt + 1) + "\n";
      std::istringstream lines(run.err);
      for (std::string line; std::getline(lines, line);) note += prefix + ("  " + line) + "\n";
      WriteAll(STDERR_FILENO, note.data(), note.size());
      continue;
    }
    WriteAll(STDERR_FILENO, run.err.data(), run.err.size());
    if (WIFSIGNALED(run.status)) {
      signal(WTERMSIG(run.status), SIG_DFL);
      raise(WTERMSIG(run.status));
    }
    return WIFEXITED(run.status) ? WEXITSTATUS(run.status) : 125;
  }
}
