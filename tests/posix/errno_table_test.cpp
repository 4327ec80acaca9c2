// The errno-to-Windows-code table, walked row by row, and its default.
#include <gtest/gtest.h>

#include "platform/posix/posix.h"

namespace {

using os::posix::Direction;
using os::posix::ErrorCodeFromErrno;

TEST(ErrnoTableTest, EveryRowTranslatesBothWays) {
  for (const os::posix::ErrnoRow& row : os::posix::errnoTable) {
    EXPECT_EQ(ErrorCodeFromErrno(row.errnoValue, Direction::reading), row.onReading)
        << row.errnoValue;
    EXPECT_EQ(ErrorCodeFromErrno(row.errnoValue, Direction::writing), row.onWriting)
        << row.errnoValue;
  }
}

TEST(ErrnoTableTest, KnownCodesAndTheDefault) {
  EXPECT_EQ(ErrorCodeFromErrno(ENOENT, Direction::reading), 2u);
  EXPECT_EQ(ErrorCodeFromErrno(ENOTDIR, Direction::reading), 3u);
  EXPECT_EQ(ErrorCodeFromErrno(EACCES, Direction::reading), 5u);
  EXPECT_EQ(ErrorCodeFromErrno(EROFS, Direction::writing), 19u);
  EXPECT_EQ(ErrorCodeFromErrno(EMFILE, Direction::reading), 4u);
  EXPECT_EQ(ErrorCodeFromErrno(ENOSPC, Direction::writing), 112u);
  EXPECT_EQ(ErrorCodeFromErrno(EPIPE, Direction::writing), 109u);
  EXPECT_EQ(ErrorCodeFromErrno(EIO, Direction::reading), 30u);
  EXPECT_EQ(ErrorCodeFromErrno(EIO, Direction::writing), 29u);
  EXPECT_EQ(ErrorCodeFromErrno(EXDEV, Direction::reading), 31u);
  EXPECT_EQ(ErrorCodeFromErrno(0, Direction::writing), 31u);
}

}  // namespace
