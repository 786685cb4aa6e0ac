// The failure table, errno translation, and the failure path before and after arming.
#include "platform/failures.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "editor/map_file.h"
#include "support/fixtures.h"

// Codes 0 and 54 stand for those without a message of their own: 54 falls in a gap between listed
// codes, and both must give the fallback text.
TEST(FailuresTable, EveryCodeHasItsMessage) {
  struct Row {
    int16_t code;
    const char* message;
  };
  const Row rows[] = {
      {5, "Illegal function call"},
      {6, "Overflow"},
      {7, "Out of memory"},
      {52, "Bad file name or number"},
      {53, "File not found"},
      {57, "Device I/O error"},
      {61, "Disk full"},
      {62, "Input past end of file"},
      {64, "Bad file name"},
      {67, "Too many files"},
      {68, "Device unavailable"},
      {70, "Permission denied"},
      {71, "Disk not ready"},
      {72, "Disk-media error"},
      {75, "Path/File access error"},
      {76, "Path not found"},
      {0, "Unknown error"},
      {54, "Unknown error"},
  };
  for (const Row& row : rows) EXPECT_STREQ(FailureMessage(row.code), row.message) << row.code;
}

TEST(FailuresTable, ErrnoToCode) {
  struct Row {
    int error;
    bool writing;
    int16_t code;
  };
  // ENOENT is listed both ways because the direction decides its code: a missing file when reading
  // (53), a missing path when writing (76).
  const Row rows[] = {
      {ENOENT, false, 53},  {ENOENT, true, 76},  {EACCES, true, 70}, {EPERM, false, 70},
      {EROFS, true, 70},    {ENOSPC, true, 61},  {EDQUOT, true, 61}, {EISDIR, true, 75},
      {ENOTDIR, false, 76}, {EMFILE, false, 67}, {ENFILE, true, 67}, {ENAMETOOLONG, true, 64},
      {EINVAL, false, 64},  {EIO, true, 57},     {EBUSY, false, 57}, {ENOMEDIUM, false, 71},
      {EUCLEAN, true, 72},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(FailureForErrno(row.error, row.writing), row.code) << row.error << row.writing;
  }
}

// EXPECT_EXIT runs the call in a child process, so the exit does not end the test program.
// GoogleTest runs suites named DeathTest first, ahead of the test below that arms the handler.
TEST(FailuresPathDeathTest, BeforeArmingEndsWithMessageAndFile) {
  // With the handler armed RaiseFailure would return instead of exiting, and both checks below
  // would fail.
  ASSERT_FALSE(errorHandlerArmed);
  EXPECT_EXIT(RaiseFailure(kFileNotFound, "X"), testing::ExitedWithCode(1),
              "^korvane: File not found: X\n$");
  // Without a file name the message must end right after the failure's text, with no second colon.
  // The anchors in the pattern rule out other output.
  EXPECT_EXIT(RaiseFailure(kOverflow), testing::ExitedWithCode(1), "^korvane: Overflow\n$");
}

// The handler's log lands in the test's own folder.
class FailuresPath : public ProgramTest {};

TEST_F(FailuresPath, ArmedRaiseReturnsAndIsCounted) {
  errorHandlerArmed = true;
  // The count runs on through the whole process, so only the difference is compared.
  int32_t before = failureCount;
  RaiseFailure(kDiskFull, "A.M3D");
  RaiseFailure(kPathNotFound);
  // The flag is global too, and is cleared before the checks so that no later test inherits an
  // armed handler.
  errorHandlerArmed = false;
  EXPECT_EQ(failureCount, before + 2);
  EXPECT_EQ(lastFailureCode, kPathNotFound);
}
