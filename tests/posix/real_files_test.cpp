// The text files over the POSIX platform layer, against real files in a scratch folder that
// plays drive C:.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <pty.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "platform/posix/posix.h"
#include "textfile/textfile.h"

namespace {

namespace fs = std::filesystem;

class RealFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/textfile-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    scratch_ = pattern;
    previous_ = fs::current_path();
    fs::current_path(scratch_);
    fs::create_directories("work/E");
    pendingIoResult = 0;
    stdInputHandle = os::GetStdHandle(os::stdInputHandleId);
    stdOutputHandle = os::GetStdHandle(os::stdOutputHandleId);
    stdErrorHandle = os::GetStdHandle(os::stdErrorHandleId);
  }
  void TearDown() override {
    fs::current_path(previous_);
    fs::remove_all(scratch_);
  }

  static void Put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string Get(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  std::uint16_t OpenResult(const char* name, bool forWriting) {
    pendingIoResult = 0;
    AssignText(file_, name);
    forWriting ? RewriteText(file_) : ResetText(file_);
    return pendingIoResult;
  }

  fs::path scratch_;
  fs::path previous_;
  TextFile file_{};
};

TEST_F(RealFilesTest, ReadsAFileNamedInEveryFormOfDriveC) {
  Put("work/E/f.in", "41\n");
  for (const char* name :
       {"C:\\work\\E\\f.in", "c:\\work\\E\\f.in", "\\work\\E\\f.in", "work\\E\\f.in",
        "C:work\\E\\f.in", "C:/work/E/f.in", "C:\\x\\..\\work\\.\\E\\f.in"}) {
    ASSERT_EQ(OpenResult(name, false), 0) << name;
    std::int32_t value = 0;
    ReadInteger(file_, value);
    EXPECT_EQ(value, 41) << name;
    CloseText(file_);
    EXPECT_EQ(pendingIoResult, 0);
  }
}

TEST_F(RealFilesTest, RefusalsGiveTheirNumbers) {
  fs::create_directories("work/E/dir");
  fs::create_symlink("/proc/self/exe", "work/E/running");
  struct {
    const char* name;
    bool forWriting;
    std::uint16_t number;
  } cases[] = {
      {"C:\\work\\E\\missing.in", false, 2},  {"C:\\work\\nofolder\\x.in", false, 3},
      {"C:\\work\\nofolder\\x.out", true, 3}, {"C:\\work\\E\\dir", false, 5},
      {"C:\\work\\E\\dir", true, 5},          {"D:\\work\\E\\f.in", false, 3},
      {"\\\\server\\share\\f.in", false, 3},  {"C:\\work\\E\\missing.in\\x", false, 3},
      {"C:\\work\\E\\running", true, 5},  // a running program: ETXTBSY, in use elsewhere
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OpenResult(c.name, c.forWriting), c.number) << c.name;
    EXPECT_EQ(file_.mode, TextMode::Closed) << c.name;
  }
  EXPECT_FALSE(fs::exists("work/nofolder"));
}

TEST_F(RealFilesTest, ReadOnlyFileRefusesWritingToOrdinaryUsers) {
  if (geteuid() == 0) {
    GTEST_SKIP() << "root may write any file; the process tests run this case as another user";
  }
  Put("work/E/ro.out", "7");
  chmod("work/E/ro.out", 0444);
  EXPECT_EQ(OpenResult("C:\\work\\E\\ro.out", true), 5);
  EXPECT_EQ(Get("work/E/ro.out"), "7");
}

// Share mode 0: a file held open by another process cannot be opened, and one opened for
// writing is not emptied while another holds it.
TEST_F(RealFilesTest, FileHeldByAnotherProcessGives5AndStaysUnchanged) {
  Put("work/E/held", "old bytes");
  int ready[2];
  int release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(release[1]);
    const os::SecurityAttributes inheritable{nullptr, true};
    const os::Handle held = os::CreateFileA("C:\\work\\E\\held", os::genericRead, 0, &inheritable,
                                            os::openExisting, 0x80, 0);
    char byte = held == os::invalidHandle ? 'n' : 'y';
    (void)!write(ready[1], &byte, 1);
    (void)!read(release[0], &byte, 1);
    _exit(0);
  }
  close(release[0]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 'y');
  EXPECT_EQ(OpenResult("C:\\work\\E\\held", false), 5);
  EXPECT_EQ(OpenResult("C:\\work\\E\\held", true), 5);
  EXPECT_EQ(Get("work/E/held"), "old bytes");
  close(release[1]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(OpenResult("C:\\work\\E\\held", false), 0) << "free again once the holder is gone";
}

// Who holds a file's lock, as the kernel's table of locks tells: this process, another one (a
// child that locks the file itself and waits), or no one, also while another file is locked.
enum class Locker { nobody, thisProcess, otherProcess, otherFile };

struct LockHolderCase {
  const char* name;
  Locker locker;
  os::posix::LockHolder holder;
};

class LockHolderTest : public RealFilesTest,
                       public ::testing::WithParamInterface<LockHolderCase> {};

TEST_P(LockHolderTest, TableOfLocksNamesTheHolder) {
  Put("work/E/f", "f");
  Put("work/E/g", "g");
  const Locker locker = GetParam().locker;
  const int own = open(locker == Locker::otherFile ? "work/E/g" : "work/E/f", O_RDONLY);
  ASSERT_GE(own, 0);
  int ready[2];
  int release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  pid_t child = -1;
  if (locker == Locker::otherProcess) {
    child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(release[1]);
      const int fd = open("work/E/f", O_RDONLY);
      char byte = flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
      (void)!write(ready[1], &byte, 1);
      (void)!read(release[0], &byte, 1);
      _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, 'y');
  } else if (locker != Locker::nobody) {
    ASSERT_EQ(flock(own, LOCK_EX | LOCK_NB), 0);
  }
  struct stat status;
  ASSERT_EQ(stat("work/E/f", &status), 0);
  EXPECT_EQ(os::posix::HolderOfLock(status.st_dev, status.st_ino), GetParam().holder);
  if (child > 0) {
    close(release[1]);
    waitpid(child, nullptr, 0);
  }
  close(own);
  for (const int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
}

INSTANTIATE_TEST_SUITE_P(
    Holders, LockHolderTest,
    ::testing::Values(
        LockHolderCase{"Nobody", Locker::nobody, os::posix::LockHolder::none},
        LockHolderCase{"ThisProcess", Locker::thisProcess, os::posix::LockHolder::thisProcess},
        LockHolderCase{"OtherProcess", Locker::otherProcess, os::posix::LockHolder::otherProcess},
        LockHolderCase{"OnlyAnotherFile", Locker::otherFile, os::posix::LockHolder::none}),
    [](const auto& info) { return std::string(info.param.name); });

// The holder as read from a table in the kernel's form: the first line about a lock that
// flock(2) took on the file names it, whatever stands around it (waiters, locks of another kind,
// other files, a line longer than a read, a line that two reads bring); a table that cannot be
// opened gives unknown.
struct LockTableCase {
  const char* name;
  // The table's lines; "{self}" stands for this process and "{other}" for another one.
  std::string lines;
  os::posix::LockHolder holder;
};

void PrintTo(const LockTableCase& table, std::ostream* out) {
  *out << table.name;
}

class LockTableTest : public RealFilesTest, public ::testing::WithParamInterface<LockTableCase> {};

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

TEST_P(LockTableTest, FirstLockOfTheFileNamesTheHolder) {
  const std::string self = std::to_string(getpid());
  const std::string other = std::to_string(getpid() + 1);
  Put("locks", Replaced(Replaced(GetParam().lines, "{self}", self), "{other}", other));
  EXPECT_EQ(os::posix::HolderOfLockIn("locks", makedev(0xfe, 0x01), 11485585), GetParam().holder);
}

const std::string ownLock = "3: FLOCK  ADVISORY  WRITE {self} fe:01:11485585 0 EOF\n";
const std::string otherLock = "4: FLOCK  ADVISORY  WRITE {other} fe:01:11485585 0 EOF\n";
const std::string otherLines =
    "1: POSIX  ADVISORY  WRITE {other} fe:01:11485585 0 EOF\n"      // another kind of lock
    "2: FLOCK  ADVISORY  WRITE {other} fe:01:11485586 0 EOF\n"      // another file
    "2: FLOCK  ADVISORY  WRITE {other} fe:02:11485585 0 EOF\n"      // another device
    "3: -> FLOCK  ADVISORY  WRITE {other} fe:01:11485585 0 EOF\n";  // a waiter

INSTANTIATE_TEST_SUITE_P(
    Tables, LockTableTest,
    ::testing::Values(
        LockTableCase{"Empty", "", os::posix::LockHolder::none},
        LockTableCase{"ThisProcess", ownLock, os::posix::LockHolder::thisProcess},
        LockTableCase{"OtherProcess", otherLock, os::posix::LockHolder::otherProcess},
        LockTableCase{"OnlyOtherLines", otherLines, os::posix::LockHolder::none},
        LockTableCase{"BehindOtherLines", otherLines + ownLock, os::posix::LockHolder::thisProcess},
        LockTableCase{"FirstHolderCounts", otherLock + ownLock,
                      os::posix::LockHolder::otherProcess},
        LockTableCase{"AcrossTwoReads", std::string(4090, 'x') + "\n" + ownLock,
                      os::posix::LockHolder::thisProcess},
        LockTableCase{"BehindALineLongerThanARead", std::string(9000, 'x') + "\n" + ownLock,
                      os::posix::LockHolder::thisProcess}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RealFilesTest, TableOfLocksThatCannotBeReadGivesUnknown) {
  EXPECT_EQ(os::posix::HolderOfLockIn("no-such-table", makedev(0xfe, 0x01), 11485585),
            os::posix::LockHolder::unknown);
  fs::create_directory("a-folder");
  EXPECT_EQ(os::posix::HolderOfLockIn("a-folder", makedev(0xfe, 0x01), 11485585),
            os::posix::LockHolder::unknown);
}

// close(2) lets go of a lock only with the last reference to the open file: a handle that this
// process has closed keeps its lock while another process still refers to the file (here a
// child that inherited the descriptor; a process that looks at this one's descriptors in
// /proc does so for a moment). The next open of the file waits for that lock instead of taking
// it for another holder's. The child lets go only once the open has begun, when it is told of
// the open; an alarm ends the test if the open waits for ever.
TEST_F(RealFilesTest, LockThatAClosedHandleLeftIsWaitedFor) {
  Put("work/E/f.in", "1");
  const os::SecurityAttributes inheritable{nullptr, true};
  const auto openInput = [&] {
    return os::CreateFileA("C:\\work\\E\\f.in", os::genericRead, 0, &inheritable, os::openExisting,
                           os::fileAttributeNormal, 0);
  };
  const os::Handle first = openInput();
  ASSERT_NE(first, os::invalidHandle);
  const int watch = inotify_init();
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, "work/E/f.in", IN_OPEN), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    char event[sizeof(inotify_event) + 256];
    (void)!read(watch, event, sizeof event);
    _exit(0);
  }
  os::CloseHandle(first);
  struct stat status;
  ASSERT_EQ(stat("work/E/f.in", &status), 0);
  EXPECT_EQ(os::posix::HolderOfLock(status.st_dev, status.st_ino),
            os::posix::LockHolder::thisProcess)
      << "the closed handle's lock, which the child keeps";
  alarm(10);
  const os::Handle second = openInput();
  alarm(0);
  EXPECT_NE(second, os::invalidHandle) << "error " << os::GetLastError();
  waitpid(child, nullptr, 0);
  close(watch);
  if (second != os::invalidHandle) {
    os::CloseHandle(second);
  }
}

// A closed handle's lock that another process keeps for good (here a child that inherited the
// descriptor and holds it until the open has returned) is not waited for without end: the open
// gives up after a while with the sharing violation, as for a lock that another process holds.
TEST_F(RealFilesTest, LockThatIsNeverLetGoEndsTheWaitWithASharingViolation) {
  Put("work/E/f.in", "1");
  const os::SecurityAttributes inheritable{nullptr, true};
  const os::Handle first = os::CreateFileA("C:\\work\\E\\f.in", os::genericRead, 0, &inheritable,
                                           os::openExisting, os::fileAttributeNormal, 0);
  ASSERT_NE(first, os::invalidHandle);
  int done[2];
  ASSERT_EQ(pipe(done), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(done[1]);
    char byte;
    (void)!read(done[0], &byte, 1);  // until the parent's open has returned
    _exit(0);
  }
  close(done[0]);
  os::CloseHandle(first);
  alarm(20);
  const os::Handle second = os::CreateFileA("C:\\work\\E\\f.in", os::genericRead, 0, nullptr,
                                            os::openExisting, os::fileAttributeNormal, 0);
  const std::uint32_t code = os::GetLastError();
  alarm(0);
  close(done[1]);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(second, os::invalidHandle);
  EXPECT_EQ(code, 32u);
  if (second != os::invalidHandle) {
    os::CloseHandle(second);
  }
}

// A second open of a file that an open handle of this process holds is refused at once, as an
// open by another process is: the lock is this process's own, but no closed handle left it.
TEST_F(RealFilesTest, FileHeldByAnOpenHandleOfThisProcessGives5) {
  Put("work/E/f.in", "1");
  ASSERT_EQ(OpenResult("C:\\work\\E\\f.in", false), 0);
  TextFile second{};
  AssignText(second, "C:\\work\\E\\f.in");
  alarm(10);
  ResetText(second);
  alarm(0);
  EXPECT_EQ(pendingIoResult, 5);
  EXPECT_EQ(second.mode, TextMode::Closed);
  pendingIoResult = 0;
  CloseText(file_);
  EXPECT_EQ(OpenResult("C:\\work\\E\\f.in", false), 0) << "free again once it is closed";
  CloseText(file_);
}

TEST_F(RealFilesTest, RewriteEmptiesALongerFileAndCloseWritesTheText) {
  Put("work/E/r.out", "a much longer old content");
  ASSERT_EQ(OpenResult("C:\\work\\E\\r.out", true), 0);
  EXPECT_EQ(Get("work/E/r.out"), "") << "emptied at the open";
  ShortText text{3, {'1', '2', '3'}};
  WriteString(file_, text, 0);
  WriteEnd(file_);
  CloseText(file_);
  EXPECT_EQ(pendingIoResult, 0);
  EXPECT_EQ(Get("work/E/r.out"), "123");
}

TEST_F(RealFilesTest, FullDeviceGives101AtTheClose) {
  fs::create_symlink("/dev/full", "work/E/full.out");
  ASSERT_EQ(OpenResult("C:\\work\\E\\full.out", true), 0);
  EXPECT_EQ(file_.flushHandler, &FlushBuffer) << "/dev/full is a character device";
  ShortText text{1, {'9'}};
  WriteString(file_, text, 0);
  WriteEnd(file_);
  EXPECT_EQ(pendingIoResult, writeFailed);
}

TEST_F(RealFilesTest, WriteFileReportsTheFailureCode) {
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  std::uint32_t written = 99;
  EXPECT_FALSE(os::WriteFile(static_cast<os::Handle>(full), "ab", 2, &written));
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(os::GetLastError(), os::errorDiskFull);
  close(full);
}

// A read that the system refuses is a failure with its code, asked once and never taken for the
// end of the file: a folder (EISDIR), a descriptor that is not open (EBADF) and a terminal whose
// other side has gone (EIO). Each is read first through the read service, then through a record
// opened on a real file whose descriptor is then made to stand for the failing one. An alarm
// ends the test if a read is retried for ever.
struct FailingReadCase {
  const char* name;
  std::uint32_t code;     // what GetLastError gives
  std::uint16_t pending;  // what the record's reading steps leave
};

class FailingReadTest : public RealFilesTest,
                        public ::testing::WithParamInterface<FailingReadCase> {
 protected:
  void TearDown() override {
    for (const int fd : opened_) {
      close(fd);
    }
    RealFilesTest::TearDown();
  }

  // Makes descriptor `fd` one whose read fails as the case says.
  void MakeReadFail(int fd) {
    const std::string name = GetParam().name;
    if (name == "NotOpen") {
      close(fd);
      return;
    }
    int failing = -1;
    if (name == "Folder") {
      failing = open("work/E", O_RDONLY | O_DIRECTORY);
    } else {
      int slave = -1;
      ASSERT_EQ(openpty(&failing, &slave, nullptr, nullptr, nullptr), 0);
      close(slave);
    }
    ASSERT_GE(failing, 0);
    ASSERT_EQ(dup2(failing, fd), fd);
    opened_.push_back(failing);
  }

  std::vector<int> opened_;
};

TEST_P(FailingReadTest, ReadServiceFailsWithTheCode) {
  const int fd = open("/dev/null", O_RDONLY);
  ASSERT_GE(fd, 0);
  MakeReadFail(fd);
  char bytes[256];
  const auto handle = static_cast<os::Handle>(fd);
  alarm(10);
  std::int64_t result = os::ReadBytes(handle, bytes, 256);
  ASSERT_LT(result, 0);
  result = os::FinishRead(handle, bytes, 256);
  alarm(0);
  EXPECT_LT(result, 0);
  EXPECT_EQ(os::GetLastError(), GetParam().code);
  close(fd);
}

TEST_P(FailingReadTest, ReadingStepsLeaveTheNumber) {
  Put("work/E/f.in", "41 42\n43\n");
  ASSERT_EQ(OpenResult("C:\\work\\E\\f.in", false), 0);
  MakeReadFail(static_cast<int>(file_.handle));
  alarm(10);
  std::int32_t value = 7;
  ReadInteger(file_, value);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(pendingIoResult, GetParam().pending) << "ReadInteger";
  pendingIoResult = 0;
  ReadLineEnd(file_);
  EXPECT_EQ(pendingIoResult, GetParam().pending) << "ReadLineEnd";
  alarm(0);
  pendingIoResult = 0;
}

INSTANTIATE_TEST_SUITE_P(Reads, FailingReadTest,
                         ::testing::Values(FailingReadCase{"Folder", os::errorAccessDenied, 5},
                                           FailingReadCase{"NotOpen", os::errorInvalidHandle, 6},
                                           FailingReadCase{"TerminalGone", os::errorReadFault,
                                                           161}),
                         [](const auto& info) { return std::string(info.param.name); });

// A read that a signal interrupts is made again until it brings the bytes: a record whose
// descriptor stands for a pipe is signalled, by a handler that does not restart the read, while
// its refill waits, and only then are the bytes written.
TEST_F(RealFilesTest, AReadThatASignalInterruptsIsMadeAgain) {
  Put("work/E/p.in", "");
  ASSERT_EQ(OpenResult("C:\\work\\E\\p.in", false), 0);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(dup2(ends[0], static_cast<int>(file_.handle)), static_cast<int>(file_.handle));
  struct sigaction noRestart {};
  noRestart.sa_handler = [](int) {};
  sigemptyset(&noRestart.sa_mask);
  struct sigaction previous {};
  ASSERT_EQ(sigaction(SIGUSR1, &noRestart, &previous), 0);
  const pthread_t reader = pthread_self();
  std::thread writer([&] {
    for (int signal = 0; signal < 20; ++signal) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      pthread_kill(reader, SIGUSR1);
    }
    EXPECT_EQ(write(ends[1], "17 18\n", 6), 6);
  });
  alarm(10);
  std::int32_t value = 0;
  ReadInteger(file_, value);
  alarm(0);
  writer.join();
  sigaction(SIGUSR1, &previous, nullptr);
  EXPECT_EQ(pendingIoResult, 0);
  EXPECT_EQ(value, 17);
  EXPECT_EQ(file_.bufferEnd, 6);
  CloseText(file_);
  close(ends[0]);
  close(ends[1]);
  pendingIoResult = 0;
}

TEST_F(RealFilesTest, FileTypesAndCharacterDevices) {
  Put("work/E/t", "x");
  const int regular = open("work/E/t", O_RDONLY);
  const int null = open("/dev/null", O_RDONLY);
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  EXPECT_EQ(os::GetFileType(static_cast<os::Handle>(regular)), os::fileTypeDisk);
  EXPECT_EQ(os::GetFileType(static_cast<os::Handle>(null)), os::fileTypeChar);
  EXPECT_EQ(os::GetFileType(static_cast<os::Handle>(pipeEnds[0])), os::fileTypePipe);
  EXPECT_EQ(os::GetFileType(os::invalidHandle), os::fileTypeUnknown);
  EXPECT_TRUE(IsCharDevice(static_cast<os::Handle>(null)));
  OsClose(static_cast<os::Handle>(null));
  EXPECT_EQ(fcntl(null, F_GETFD), 0) << "a character device is never closed";
  OsClose(static_cast<os::Handle>(regular));
  EXPECT_EQ(fcntl(regular, F_GETFD), -1);
  close(null);
  close(pipeEnds[0]);
  close(pipeEnds[1]);
}

TEST_F(RealFilesTest, OpenedHandlesAreInheritable) {
  Put("work/E/i", "1");
  ASSERT_EQ(OpenResult("C:\\work\\E\\i", false), 0);
  EXPECT_EQ(fcntl(static_cast<int>(file_.handle), F_GETFD) & FD_CLOEXEC, 0);
  CloseText(file_);
}

TEST_F(RealFilesTest, ClosedStandardDescriptorsAreHeldByDevNullAtStart) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(STDIN_FILENO);
    close(STDOUT_FILENO);
    os::StartProcess();
    struct stat in, out, null;
    stat("/dev/null", &null);
    const bool ok = fstat(STDIN_FILENO, &in) == 0 && fstat(STDOUT_FILENO, &out) == 0 &&
                    in.st_rdev == null.st_rdev && out.st_rdev == null.st_rdev;
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
