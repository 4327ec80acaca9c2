/*
 * Runs a command in a forked child whose standard descriptors are arranged as the options ask, and
 * turns what it wrote and its wait status into a RunResult. Run() builds the command line, with
 * strace or an emulator in front where needed, and opens the pipes or the terminal before the fork
 * so that both sides hold them. The parent then drops its writing ends, lets Collect drain the
 * output, and only then waits for the child. An emulator's log is rewritten into strace's form, so
 * that TracedCalls can read either kind.
 */
#include "tests/support/process.h"

#include <elf.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace support {

namespace {

// Reads both streams side by side, because a child that fills one pipe would block for ever if the
// parent waited on the other. It owns the descriptors it is given and closes each at its end. A
// negative `outFd` means that only standard error is read.
void Collect(int outFd, int errFd, std::string& out, std::string& err) {
  std::vector<pollfd> fds;
  if (outFd >= 0)
    fds.push_back({outFd, POLLIN, 0});
  fds.push_back({errFd, POLLIN, 0});
  while (!fds.empty()) {
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR)
        continue;
      break;
    }
    // The index moves on only past an entry that stays: erasing one brings the next into its
    // place.
    for (std::size_t i = 0; i < fds.size();) {
      if (fds[i].revents == 0) {
        ++i;
        continue;
      }
      char chunk[4096];
      // One read for each descriptor that poll reports, so it does not block. A pipe ends with 0,
      // a terminal whose other side is closed with an error, and both count as the end of the
      // stream.
      const ssize_t got = read(fds[i].fd, chunk, sizeof chunk);
      if (got > 0) {
        (fds[i].fd == errFd ? err : out).append(chunk, static_cast<std::size_t>(got));
        ++i;
      } else {
        close(fds[i].fd);
        fds.erase(fds.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
  }
}

// The processor an ELF file is built for; 0 when it is no ELF file.
int MachineOf(const std::string& path) {
  // Zeroed first, so that a missing or very short file fails the comparison with the ELF mark and
  // gives 0.
  Elf64_Ehdr header{};
  std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(&header), sizeof header);
  return std::string(reinterpret_cast<const char*>(header.e_ident), SELFMAG) == ELFMAG
             ? header.e_machine
             : 0;
}

// Under an emulator (DUNMAR_EMULATOR names it, as the tests of the 64-bit ARM build run under
// qemu-aarch64), a program built for the processor of these tests starts through it: the
// kernel here cannot start it itself. The machine's own tools (objdump, addr2line) start
// directly.
bool Emulated(const std::vector<std::string>& argv) {
  // argv[0] is opened as a path and not searched for in PATH, so a bare tool name usually gives 0
  // here and starts directly.
  return !Setting("DUNMAR_EMULATOR", "").empty() && !argv.empty() &&
         MachineOf(argv[0]) == MachineOf("/proc/self/exe");
}

// The emulator logs the program's own calls one a line as "PID name(a,b) = result", all of
// them: the log is rewritten as strace writes it, "name(a, b) = result", with only the calls
// asked for.
void RewriteEmulatorLog(const std::string& traceFile, const std::string& calls) {
  // The commas around the list make only whole names match: "write,close" becomes ",write,close,",
  // in which ",writev," is not found.
  const std::string wanted = "," + calls + ",";
  std::istringstream log(ReadFile(traceFile));
  std::string rewritten;
  for (std::string line; std::getline(log, line);) {
    const std::size_t space = line.find(' ');
    const std::size_t open = line.find('(');
    if (space == std::string::npos || open == std::string::npos || open < space) {
      continue;
    }
    const std::string call = line.substr(space + 1, open - space - 1);
    if (wanted.find("," + call + ",") == std::string::npos) {
      continue;
    }
    bool quoted = false;
    // Copies from behind the PID and widens the commas outside quotes: 12 write(1,"a,b",3) = 3
    // becomes write(1, "a,b", 3) = 3. A quote behind a backslash does not switch the state.
    for (std::size_t i = space + 1; i < line.size(); ++i) {
      rewritten += line[i];
      if (line[i] == '"' && line[i - 1] != '\\') {
        quoted = !quoted;
      } else if (line[i] == ',' && !quoted) {
        rewritten += ' ';
      }
    }
    rewritten += '\n';
  }
  WriteFile(traceFile, rewritten);
}

}  // namespace

// Exit code 126 can mean that the child could not enter the directory or change its user, and 127
// that the command could not be started. A pipe or terminal that cannot be made aborts the tests.
RunResult Run(const RunOptions& options) {
  std::vector<std::string> argv;
  const bool emulated = Emulated(options.argv);
  if (emulated) {
    argv = {Setting("DUNMAR_EMULATOR", "")};
    if (!options.traceCalls.empty()) {
      // strace would see the emulator's calls; the emulator logs the program's own.
      argv.insert(argv.end(), {"-strace", "-D", options.traceFile});
    }
  } else if (!options.traceCalls.empty()) {
    argv = {"strace", "-qq", "-e", "trace=" + options.traceCalls, "-o", options.traceFile};
  }
  argv.insert(argv.end(), options.argv.begin(), options.argv.end());

  int errPipe[2];
  int outPipe[2] = {-1, -1};
  int master = -1;
  int slave = -1;
  if (pipe(errPipe) != 0)
    std::abort();
  if ((options.output == Output::pipe || options.output == Output::brokenPipe) &&
      pipe(outPipe) != 0)
    std::abort();
  if (options.output == Output::brokenPipe) {
    close(outPipe[0]);  // no reader from the start
    outPipe[0] = -1;
  }
  if (options.output == Output::terminal) {
    termios raw{};
    // Raw mode keeps the terminal from turning LF into CR LF, so `out` gets the bytes as the
    // program wrote them.
    cfmakeraw(&raw);
    if (openpty(&master, &slave, nullptr, &raw, nullptr) != 0)
      std::abort();
  }
  struct passwd* nobody = options.asOtherUser ? getpwnam("nobody") : nullptr;

  const pid_t child = fork();
  // The child leaves this block only through execvp or _exit, so the exit handlers and unflushed
  // streams copied from the parent do not run or get written twice.
  if (child == 0) {
    if (!options.directory.empty() && chdir(options.directory.c_str()) != 0)
      _exit(126);
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, STDIN_FILENO);
    switch (options.output) {
      case Output::pipe:
      case Output::brokenPipe:
        dup2(outPipe[1], STDOUT_FILENO);
        break;
      case Output::terminal:
        setsid();
        dup2(slave, STDOUT_FILENO);
        break;
      case Output::closed:
        close(STDOUT_FILENO);
        break;
      case Output::devFull:
        dup2(open("/dev/full", O_WRONLY), STDOUT_FILENO);
        break;
      case Output::file:
        // Opened behind the chdir and before the change of user: a relative name counts from
        // options.directory, and the file is created with the caller's rights.
        dup2(open(options.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDOUT_FILENO);
        break;
    }
    dup2(errPipe[1], STDERR_FILENO);
    for (int fd = 3; fd < 256; ++fd) close(fd);
    // Must follow the dup2 calls, which would open these descriptors again.
    for (const int fd : options.closedAtStart) close(fd);
    if (nobody != nullptr) {
      // The group goes first, since after setuid the process has no right left to change it.
      if (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)
        _exit(126);
    }
    std::vector<std::string> environment = options.environment;
    for (std::string& setting : environment) {
      if (emulated && setting.rfind("LD_PRELOAD=", 0) == 0) {
        setting = "QEMU_SET_ENV=" + setting;  // for the program, not for the emulator
      }
      // putenv keeps the pointer and does not copy the text, so `environment` has to live until
      // the exec.
      putenv(const_cast<char*>(setting.c_str()));
    }
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    if (options.timeoutSeconds > 0)
      alarm(options.timeoutSeconds);  // stays set across the exec
    execvp(args[0], args.data());
    _exit(127);
  }
  // A pipe ends only when its last writer is gone: with these copies left open, Collect would wait
  // for ever.
  close(errPipe[1]);
  if (outPipe[1] >= 0)
    close(outPipe[1]);
  if (slave >= 0)
    close(slave);

  RunResult result;
  // Output is drained before waitpid, as a child blocked on a full pipe would not exit. For the
  // modes other than pipe and terminal, `master` is still -1 and `out` stays empty.
  Collect(options.output == Output::pipe ? outPipe[0] : master, errPipe[0], result.out, result.err);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  if (emulated && result.signal != 0) {
    // The emulator's own line about the signal that ended the program, which no kernel writes.
    const std::size_t line = result.err.rfind("qemu: uncaught target signal ");
    // Taken out only when it is the last line, that is, when the first LF behind its start is the
    // final byte of standard error.
    if (line != std::string::npos && result.err.find('\n', line) == result.err.size() - 1) {
      result.err.erase(line);
    }
  }
  if (emulated && !options.traceCalls.empty()) {
    RewriteEmulatorLog(options.traceFile, options.traceCalls);
  }
  return result;
}

std::string Setting(const char* name, const char* otherwise) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : otherwise;
}

std::string MakeScratchDirectory() {
  char pattern[] = "/tmp/dunmar-test-XXXXXX";
  if (mkdtemp(pattern) == nullptr)
    std::abort();
  // mkdtemp gives access to the owner alone; a program run as "nobody" must be able to enter the
  // folder too.
  chmod(pattern, 0755);
  return pattern;
}

void RemoveTree(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  // The unnamed stream is destroyed at the end of this statement, so the bytes are flushed and the
  // file closed before the function returns.
  std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> TracedCalls(const std::string& traceFile, const std::string& call,
                                     int fd) {
  std::vector<std::string> lines;
  std::istringstream log(ReadFile(traceFile));
  // The comma behind the number keeps descriptor 1 from matching 10: the prefix is "write(1,".
  const std::string prefix = call + "(" + std::to_string(fd) + ",";
  for (std::string line; std::getline(log, line);) {
    if (line.rfind(prefix, 0) == 0)
      lines.push_back(line);
  }
  return lines;
}

}  // namespace support
