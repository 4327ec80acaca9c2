// The translation of errno into Windows error codes, every row written out here on its own, so
// that a row of the table that names the wrong code fails.
#include <gtest/gtest.h>

#include "platform/posix/posix.h"

namespace {

using os::posix::Direction;
using os::posix::ErrorCodeFromErrno;

struct ErrnoCase {
  const char* name;
  int errnoValue;
  std::uint32_t onReading;  // for a failed open or read
  std::uint32_t onWriting;  // for a failed write
};

class ErrnoTableTest : public ::testing::TestWithParam<ErrnoCase> {};

TEST_P(ErrnoTableTest, TranslatesToTheWindowsCode) {
  EXPECT_EQ(ErrorCodeFromErrno(GetParam().errnoValue, Direction::reading), GetParam().onReading);
  EXPECT_EQ(ErrorCodeFromErrno(GetParam().errnoValue, Direction::writing), GetParam().onWriting);
}

INSTANTIATE_TEST_SUITE_P(
    Errnos, ErrnoTableTest,
    ::testing::Values(ErrnoCase{"ENOENT", ENOENT, 2, 2}, ErrnoCase{"ENOTDIR", ENOTDIR, 3, 3},
                      ErrnoCase{"EACCES", EACCES, 5, 5}, ErrnoCase{"EPERM", EPERM, 5, 5},
                      ErrnoCase{"EISDIR", EISDIR, 5, 5}, ErrnoCase{"EROFS", EROFS, 19, 19},
                      ErrnoCase{"ETXTBSY", ETXTBSY, 32, 32},
                      ErrnoCase{"EWOULDBLOCK", EWOULDBLOCK, 32, 32},
                      ErrnoCase{"EMFILE", EMFILE, 4, 4}, ErrnoCase{"ENFILE", ENFILE, 4, 4},
                      ErrnoCase{"ENOSPC", ENOSPC, 112, 112}, ErrnoCase{"EDQUOT", EDQUOT, 112, 112},
                      ErrnoCase{"EBADF", EBADF, 6, 6}, ErrnoCase{"EPIPE", EPIPE, 109, 109},
                      ErrnoCase{"ENAMETOOLONG", ENAMETOOLONG, 206, 206},
                      ErrnoCase{"EIO", EIO, 30, 29},
                      // Anything else is ERROR_GEN_FAILURE.
                      ErrnoCase{"EXDEV", EXDEV, 31, 31}, ErrnoCase{"ENOMEM", ENOMEM, 31, 31},
                      ErrnoCase{"EEXIST", EEXIST, 31, 31}, ErrnoCase{"ENXIO", ENXIO, 31, 31},
                      ErrnoCase{"Zero", 0, 31, 31}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
