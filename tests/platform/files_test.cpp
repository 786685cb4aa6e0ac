// The map-file listing's lines: their order, their fields and the summary, for folders small and
// large enough to be shared among threads.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/session.h"

namespace {

class Listing : public ProgramTest {};

// A file line: the base name in 8 columns, a blank, the extension in 3, the size in 10.
std::string FileLine(const std::string& base, const std::string& extension, long size) {
  char line[64];
  std::snprintf(line, sizeof line, "%-8.8s %-3.3s%10ld", base.c_str(), extension.c_str(), size);
  return line;
}

// The lines between the five header lines and the two summary lines.
std::vector<std::string> FileLines(const std::vector<std::string>& listing) {
  if (listing.size() < 7) return {};
  return {listing.begin() + 5, listing.end() - 2};
}

}  // namespace

// Names alike in their first eight letters are told apart by the rest of the name, ignoring
// letter case, then by their length, and names that differ only in case by their bytes.
TEST_F(Listing, NamesAlikeInTheirFirstEightLetters) {
  struct Map {
    const char* name;
    size_t size;  // every size differs, so that each line shows which file it is
  };
  // In the listing's order.
  const Map maps[] = {
      {"Abcdefgh.M3D", 1},      // the same as the next but for case: byte order
      {"abcdefgh.M3D", 2},      //
      {"abcdefgh.m3d.M3D", 3},  // the same letters as the two before it, and more of them
      {"abcdefgha.M3D", 4},     // the ninth letter decides, whatever its case
      {"ABCDEFGHb.M3D", 5},     //
      {"abcdefghZ.M3D", 6},     //
      {"abcdefgYb.M3D", 7},     // the eighth letter decides before the ninth
      {"abcdefgZa.M3D", 8},     //
      {"alpha.M3D", 9},         // the first letter ignores case
      {"Zeta.m3d", 10},         //
  };
  // Made in another order than the listing's.
  for (int i = 9; i >= 0; i -= 2)
    ASSERT_TRUE(WriteFile(maps[i].name, std::string(maps[i].size, 'x')));
  for (int i = 0; i < 10; i += 2)
    ASSERT_TRUE(WriteFile(maps[i].name, std::string(maps[i].size, 'x')));
  ASSERT_TRUE(WriteFile("alpha.txt", "not a map"));

  const std::vector<std::string> lines = DirectoryListing();
  std::vector<std::string> expected;
  for (const Map& map : maps) {
    const std::string name = map.name;
    const size_t dot = name.rfind('.');
    expected.push_back(FileLine(name.substr(0, dot), name.substr(dot + 1), long(map.size)));
  }
  EXPECT_EQ(FileLines(lines), expected);
  ASSERT_EQ(lines.size(), 17u);
  EXPECT_EQ(lines[15], "       10 file(s)             55 bytes");
  EXPECT_EQ(lines[16], "        0 dir(s)");
}

// A folder of thousands of maps is looked up in shares: every map must be listed once, in order,
// with its own size, whichever share it fell in. The count is not a multiple of a share, and the
// last share ends exactly at the end of the files' storage, which a share running past it
// would overrun.
TEST_F(Listing, MoreMapsThanOneThreadsShare) {
  constexpr int kMaps = 4096;
  long total = 0;
  std::vector<std::string> expected;
  for (int i = 0; i < kMaps; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "M%04d.M3D", i);
    const int size = i % 97;
    ASSERT_TRUE(WriteFile(name, std::string(size, 'x')));
    expected.push_back(FileLine(std::string(name, 5), "M3D", size));
    total += size;
  }
  const std::vector<std::string> lines = DirectoryListing();
  const std::vector<std::string> files = FileLines(lines);
  ASSERT_EQ(files.size(), expected.size());
  for (int i = 0; i < kMaps; ++i) ASSERT_EQ(files[i], expected[i]) << "line " << i;
  char summary[64];
  std::snprintf(summary, sizeof summary, "%9d file(s)%15ld bytes", kMaps, total);
  EXPECT_EQ(lines[lines.size() - 2], summary);
}
