// Sequential text files: items, lines, the end test, writes, failures and the resource search.
#include "platform/text_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "editor/map_file.h"
#include "platform/failures.h"
#include "support/fixtures.h"
#include "support/session.h"

namespace {

// Each test runs in a fresh folder with the handler armed, so failures are counted, not fatal.
class TextFileOps : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    errorHandlerArmed = true;
  }
  void Open(const std::string& bytes) {
    ASSERT_TRUE(WriteFile("in.txt", bytes));
    ASSERT_TRUE(OpenForReading(inputFile, "in.txt"));
  }
};

// One call that must fail once, with code.
#define EXPECT_RAISES(code, call)       \
  do {                                  \
    Mark();                             \
    EXPECT_FALSE(call);                 \
    EXPECT_EQ(Raised(), 1);             \
    EXPECT_EQ(lastFailureCode, (code)); \
  } while (0)

}  // namespace

TEST_F(TextFileOps, NumbersSpreadOverLinesThenInputPastEnd) {
  Open(" 12, -3\r\n\r\n  7 ,8\n+9\n-32768,32767  \r\n");
  const int16_t expected[] = {12, -3, 7, 8, 9, -32768, 32767};
  for (int16_t want : expected) {
    int16_t value = 0;
    EXPECT_TRUE(ReadNumberItem(inputFile, value));
    EXPECT_EQ(value, want);
  }
  EXPECT_EQ(Raised(), 0);
  bool atEnd = false;
  EXPECT_TRUE(AtEndOfFile(inputFile, atEnd));
  EXPECT_TRUE(atEnd);  // the last line end went with the last number
  int16_t value = 99;
  EXPECT_RAISES(kInputPastEndOfFile, ReadNumberItem(inputFile, value));
  EXPECT_EQ(value, 99);
}

TEST_F(TextFileOps, BadNumberFailsWithOverflowKeepsValueAndIsConsumed) {
  const char* items[] = {"32768", "-32769", "99999999999999999999", "1.5", "abc", "12 34", "-", "",
                         "1e3",   "0x10"};
  for (const char* item : items) {
    SCOPED_TRACE(item);
    Open(std::string(item) + ",5\r\n");
    int16_t value = 42;
    EXPECT_RAISES(kOverflow, ReadNumberItem(inputFile, value));
    EXPECT_EQ(value, 42);
    EXPECT_TRUE(ReadNumberItem(inputFile, value));
    EXPECT_EQ(value, 5);
  }
}

TEST_F(TextFileOps, LinesEndAtLfWithOrWithoutCr) {
  Open("a b\nb\r\n\r\nlast");
  const char* expected[] = {"a b", "b", "", "last"};
  for (const char* want : expected) {
    std::string line;
    EXPECT_TRUE(ReadLine(inputFile, line));
    EXPECT_EQ(line, want);
  }
  bool atEnd = false;
  EXPECT_TRUE(AtEndOfFile(inputFile, atEnd));
  EXPECT_TRUE(atEnd);
  std::string line = "kept";
  EXPECT_RAISES(kInputPastEndOfFile, ReadLine(inputFile, line));
  EXPECT_EQ(line, "kept");
}

// Lines and items end the same way: CR LF, LF, or a CR alone, as old editors wrote them.
TEST_F(TextFileOps, ALoneCrEndsLinesAsItEndsItems) {
  Open("3D\rx, 1\r2\n3\r\rlast\r");
  std::string text;
  EXPECT_TRUE(ReadLine(inputFile, text));
  EXPECT_EQ(text, "3D");
  EXPECT_TRUE(ReadTextItem(inputFile, text));
  EXPECT_EQ(text, "x");
  for (int16_t want : {1, 2, 3}) {
    int16_t value = 0;
    EXPECT_TRUE(ReadNumberItem(inputFile, value));
    EXPECT_EQ(value, want);
  }
  for (const char* want : {"", "last"}) {
    EXPECT_TRUE(ReadLine(inputFile, text));
    EXPECT_EQ(text, want);
  }
  bool atEnd = false;
  EXPECT_TRUE(AtEndOfFile(inputFile, atEnd));
  EXPECT_TRUE(atEnd);
  EXPECT_EQ(Raised(), 0);
}

TEST_F(TextFileOps, TextItemsSkipLeadingBlanksOnly) {
  Open("  C8;R2 ,BM3\r\nNU2\n");
  std::string item;
  EXPECT_TRUE(ReadTextItem(inputFile, item));
  EXPECT_EQ(item, "C8;R2");
  EXPECT_TRUE(ReadTextItem(inputFile, item));
  EXPECT_EQ(item, "BM3");
  EXPECT_TRUE(ReadTextItem(inputFile, item));
  EXPECT_EQ(item, "NU2");
  EXPECT_RAISES(kInputPastEndOfFile, ReadTextItem(inputFile, item));
}

TEST_F(TextFileOps, FileNotOpenFailsWith52AndCloseIsNoFailure) {
  TextFile file{false, false, -1, "x", {}, 0};
  int16_t value = 0;
  std::string text;
  bool atEnd = false;
  EXPECT_RAISES(kBadFileNameOrNumber, ReadNumberItem(file, value));
  EXPECT_RAISES(kBadFileNameOrNumber, ReadTextItem(file, text));
  EXPECT_RAISES(kBadFileNameOrNumber, ReadLine(file, text));
  EXPECT_RAISES(kBadFileNameOrNumber, AtEndOfFile(file, atEnd));
  EXPECT_TRUE(atEnd);
  EXPECT_RAISES(kBadFileNameOrNumber, WriteLine(file, "x"));
  Mark();
  EXPECT_TRUE(CloseFile(file));
  EXPECT_EQ(Raised(), 0);
}

TEST_F(TextFileOps, MissingFileFailsWith53ThenReadsWith52) {
  EXPECT_RAISES(kFileNotFound, OpenForReading(inputFile, "NOSUCH.TXT"));
  int16_t value = 0;
  EXPECT_RAISES(kBadFileNameOrNumber, ReadNumberItem(inputFile, value));
}

// A missing file in a folder that is there, against a folder on the way that is missing (or a
// file where a folder should be), and names no file system takes.
TEST_F(TextFileOps, OpenFailuresTellTheMissingFileFromTheMissingPath) {
  ASSERT_EQ(mkdir("sub", 0755), 0);
  ASSERT_TRUE(WriteFile("plain", ""));
  ASSERT_TRUE(WriteFile("A", "1\r\n"));
  enum Open { kRead, kWrite, kAppend };
  struct Row {
    std::string path;
    Open open;
    int16_t code;
  };
  const Row rows[] = {
      {"NOSUCH.M3D", kRead, kFileNotFound},
      {"sub/NOSUCH.M3D", kRead, kFileNotFound},
      {"nodir/X.M3D", kRead, kPathNotFound},
      {"sub/nodir/X.M3D", kRead, kPathNotFound},
      {"plain/X.M3D", kRead, kPathNotFound},
      {"nodir/X.M3D", kWrite, kPathNotFound},
      {"", kRead, kBadFileName},
      {"", kWrite, kBadFileName},
      {"", kAppend, kBadFileName},
      {std::string("A\0B", 3), kRead, kBadFileName},  // must not open A
      {std::string("A\0B", 3), kAppend, kBadFileName},
      {"LOOP", kRead, kPathNotFound},  // a link loop is never followed for ever
      {"LOOP", kWrite, kPathNotFound},
  };
  ASSERT_EQ(symlink("LOOP2", "LOOP"), 0);
  ASSERT_EQ(symlink("LOOP", "LOOP2"), 0);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path + " " + std::to_string(row.open));
    TextFile file{false, false, -1, {}, {}, 0};
    EXPECT_RAISES(row.code, row.open == kRead    ? OpenForReading(file, row.path)
                            : row.open == kWrite ? OpenForWriting(file, row.path)
                                                 : OpenForAppending(file, row.path));
    EXPECT_FALSE(file.open);
  }
  EXPECT_EQ(ReadFile("A"), "1\r\n");
}

TEST_F(TextFileOps, DirectoryIsAPathFileAccessError) {
  ASSERT_EQ(mkdir("sub", 0755), 0);
  EXPECT_RAISES(kPathFileAccessError, OpenForReading(inputFile, "sub"));
  TextFile out{false, false, -1, {}, {}, 0};
  EXPECT_RAISES(kPathFileAccessError, OpenForWriting(out, "sub"));
  EXPECT_RAISES(kPathNotFound, OpenForWriting(out, "nodir/x.txt"));
}

// Only regular files are opened: a FIFO (with or without a program at its other end), a device
// or a link to one is refused at once for reading, writing and appending, and nothing waits.
// The alarm is a guard only: an open that waits ends the test there.
TEST_F(TextFileOps, SpecialFilesAreAccessErrorsAndTheOpenNeverWaits) {
  ASSERT_EQ(mkfifo("FIFO", 0666), 0);
  ASSERT_EQ(mkfifo("HELD", 0666), 0);
  const int otherEnd = open("HELD", O_RDWR | O_NONBLOCK);
  ASSERT_GE(otherEnd, 0);
  ASSERT_EQ(symlink("/dev/zero", "ZERO.M3D"), 0);
  alarm(60);
  for (const char* path : {"FIFO", "HELD", "/dev/zero", "/dev/urandom", "ZERO.M3D", "/dev/null"}) {
    SCOPED_TRACE(path);
    TextFile file{false, false, -1, {}, {}, 0};
    EXPECT_RAISES(kPathFileAccessError, OpenForReading(file, path));
    EXPECT_RAISES(kPathFileAccessError, OpenForWriting(file, path));
    EXPECT_RAISES(kPathFileAccessError, OpenForAppending(file, path));
    EXPECT_FALSE(file.open);
  }
  alarm(0);
  close(otherEnd);
  struct stat info;
  ASSERT_EQ(stat("FIFO", &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// A file is read whole however long it is: numbers standing across the reads' chunks, a line end
// split between two chunks and blanks of any length around an item are read as in a short file.
// Only an item longer than the program holds fails (7), and then the rest of the file is not
// read, so no number after it is taken for the file's.
TEST_F(TextFileOps, LongFilesAreReadWholeOrFailAtTheItemLimit) {
  struct Read {
    int16_t value;  // the number read, or the value left by a failed read
    int16_t code;   // 0: read
  };
  struct Case {
    const char* what;
    std::string bytes;
    int64_t sparseTo;  // the file is then made this long with zero bytes
    std::vector<Read> reads;
  };
  const std::string pad(kReadChunk - 3, ' ');
  const Case cases[] = {
      {"a number across the first chunk's end", "1," + pad + "-123\r\n", 0, {{1, 0}, {-123, 0}}},
      {"CR and LF in two chunks", std::string(kReadChunk - 2, ' ') + "1\r\n2", 0, {{1, 0}, {2, 0}}},
      {"a megabyte of blanks before a number, then a gigabyte of zero bytes",
       "7," + std::string((1 << 20) - 2, ' ') + "12345\r\n",
       int64_t{1} << 30,
       {{7, 0}, {12345, 0}, {12345, kOutOfMemory}}},
      {"two megabytes of blanks inside an item",
       "5" + std::string(2 << 20, ' ') + ",6\r\n",
       0,
       {{5, 0}, {6, 0}}},
      {"an item longer than the limit",
       "3," + std::string(kItemLimit + 1, '7') + ",4\r\n",
       0,
       {{3, 0}, {3, kOutOfMemory}}},
      {"blanks past the limit inside an item",
       "3,8" + std::string(kItemLimit, ' ') + "9,4",
       0,
       {{3, 0}, {3, kOutOfMemory}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(WriteFile("big.txt", c.bytes));
    if (c.sparseTo > 0) {
      ASSERT_EQ(truncate("big.txt", c.sparseTo), 0);
    }
    ASSERT_TRUE(OpenForReading(inputFile, "big.txt"));
    int16_t value = 0;
    for (const Read& want : c.reads) {
      Mark();
      EXPECT_EQ(ReadNumberItem(inputFile, value), want.code == 0);
      EXPECT_EQ(value, want.value);
      EXPECT_EQ(Raised(), want.code == 0 ? 0 : 1);
      if (want.code != 0) {
        EXPECT_EQ(lastFailureCode, want.code);
      }
    }
    bool atEnd = false;
    EXPECT_TRUE(AtEndOfFile(inputFile, atEnd));
    EXPECT_TRUE(atEnd);
    CloseFile(inputFile);
  }
}

// A line is read whole up to the item limit; a longer one fails (7) and ends the file.
TEST_F(TextFileOps, LinesAreReadWholeUpToTheItemLimit) {
  const std::string longest(kItemLimit, 'x');
  Open(longest + "\r\n" + longest + "y\r\nnext\r\n");
  std::string line;
  EXPECT_TRUE(ReadLine(inputFile, line));
  EXPECT_EQ(line, longest);
  EXPECT_RAISES(kOutOfMemory, ReadLine(inputFile, line));
  bool atEnd = false;
  EXPECT_TRUE(AtEndOfFile(inputFile, atEnd));
  EXPECT_TRUE(atEnd);
}

// However large a file claims to be, the buffer taken for it is sized by what is read: a sparse
// terabyte opens, reads its first line and holds no more than the read limit's worth.
TEST_F(TextFileOps, AHugeSparseFileTakesABufferOfTheReadLimitAtMost) {
  ASSERT_TRUE(WriteFile("huge.M3D", "3D Map File v1.2\r\n 1, 2, 3, 4, 5, 6\r\n"));
  ASSERT_EQ(truncate("huge.M3D", int64_t{1} << 40), 0);
  ASSERT_TRUE(OpenForReading(inputFile, "huge.M3D"));
  EXPECT_EQ(Raised(), 0);
  EXPECT_LE(inputFile.data.capacity(), size_t{64} << 20);
  std::string line;
  EXPECT_TRUE(ReadLine(inputFile, line));
  EXPECT_EQ(line, "3D Map File v1.2");
  int16_t value = 0;
  EXPECT_TRUE(ReadNumberItem(inputFile, value));
  EXPECT_EQ(value, 1);
}

TEST_F(TextFileOps, WriteEmptiesAppendAddsCrLfLines) {
  TextFile out{false, false, -1, {}, {}, 0};
  ASSERT_TRUE(WriteFile("out.txt", "old contents\r\n"));
  ASSERT_TRUE(OpenForWriting(out, "out.txt"));
  EXPECT_TRUE(WriteLine(out, "one"));
  EXPECT_EQ(ReadFile("out.txt"), "");  // emptied at the open; the lines are held until the close
  EXPECT_TRUE(CloseFile(out));
  EXPECT_EQ(ReadFile("out.txt"), "one\r\n");
  ASSERT_TRUE(OpenForAppending(out, "out.txt"));
  EXPECT_TRUE(WriteLine(out, ""));
  EXPECT_TRUE(WriteLine(out, "two"));
  EXPECT_TRUE(CloseFile(out));
  ASSERT_TRUE(OpenForAppending(out, "new.txt"));
  EXPECT_TRUE(CloseFile(out));
  EXPECT_EQ(ReadFile("out.txt"), "one\r\n\r\ntwo\r\n");
  EXPECT_EQ(Raised(), 0);
  EXPECT_EQ(access("new.txt", F_OK), 0);
}

TEST_F(TextFileOps, OpeningAgainReadsTheNewFile) {
  ASSERT_TRUE(WriteFile("b.txt", "2\r\n"));
  Open("1\r\n");
  ASSERT_TRUE(OpenForReading(inputFile, "b.txt"));
  int16_t value = 0;
  EXPECT_TRUE(ReadNumberItem(inputFile, value));
  EXPECT_EQ(value, 2);
}

// The failure ends the program when nothing is armed, so the log cannot run into the limit too.
TEST_F(TextFileOps, DiskFullWritesWhatFitsThenFailsWith61) {
  errorHandlerArmed = false;
  TextFile out{false, false, -1, {}, {}, 0};
  ASSERT_TRUE(OpenForWriting(out, "out.txt"));
  diskFullAfterBytes = bytesWritten + 7;
  EXPECT_EXIT(
      {
        WriteLine(out, "abc");
        WriteLine(out, "xyz");
        std::exit(0);
      },
      testing::ExitedWithCode(1), "^korvane: Disk full: out.txt\n$");
  EXPECT_EQ(ReadFile("out.txt"), "abc\r\nxy");
  CloseFile(out);
}

// Any bytes at all: every read consumes something or fails at the end, so the loop finishes.
TEST_F(TextFileOps, NumberReadingSurvivesArbitraryBytes) {
  std::mt19937 random(7);
  std::string bytes;
  for (int i = 0; i < 3000; ++i) bytes += static_cast<char>(random() % 256);
  bytes += std::string(1 << 20, '7');  // one enormous item
  bytes += std::string(1000, '\0');
  Open(bytes);
  int16_t value = 0;
  bool atEnd = false;
  size_t reads = 0;
  while (AtEndOfFile(inputFile, atEnd) && !atEnd && reads <= bytes.size()) {
    ReadNumberItem(inputFile, value);
    ++reads;
  }
  EXPECT_TRUE(atEnd);
  EXPECT_LE(reads, bytes.size());
}

TEST_F(TextFileOps, ResourcePathSearchOrder) {
  ASSERT_EQ(mkdir("bin", 0755), 0);
  ASSERT_EQ(mkdir("share", 0755), 0);
  ASSERT_EQ(mkdir("share/korvane", 0755), 0);
  ASSERT_TRUE(WriteFile("HERE.CUR", ""));
  ASSERT_TRUE(WriteFile("bin/HERE.CUR", ""));
  ASSERT_TRUE(WriteFile("bin/BESIDE.CUR", ""));
  ASSERT_TRUE(WriteFile("share/korvane/BESIDE.CUR", ""));
  ASSERT_TRUE(WriteFile("share/korvane/SHARED.CUR", ""));
  programFolder = folder + "/bin";
  EXPECT_EQ(ResourcePath("HERE.CUR"), "HERE.CUR");
  EXPECT_EQ(ResourcePath("BESIDE.CUR"), programFolder + "/BESIDE.CUR");
  EXPECT_EQ(ResourcePath("SHARED.CUR"), programFolder + "/../share/korvane/SHARED.CUR");
  EXPECT_EQ(ResourcePath("NONE.CUR"), "NONE.CUR");
}
