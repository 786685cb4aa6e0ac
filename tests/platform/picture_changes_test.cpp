// The runs and boxes of what changed between two pictures: they cover every change, split at
// long gaps, and follow lines from row to row in few boxes.
#include "platform/picture_changes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 640, kRows = 350;

struct Pictures {
  std::vector<uint8_t> next = std::vector<uint8_t>(kWidth * kRows, 7);
  std::vector<uint8_t> shown = std::vector<uint8_t>(kWidth * kRows, 7);
  void Change(int x, int y) { next[size_t(y) * kWidth + size_t(x)] = 14; }
  bool Changed(int x, int y) const {
    return next[size_t(y) * kWidth + size_t(x)] != shown[size_t(y) * kWidth + size_t(x)];
  }
};

// Every change lies in a run; a run starts and ends on a change and holds no stretch of gap
// unchanged columns; runs of a row are gap or more apart; every run lies in a box.
void ExpectCovered(const Pictures& p, const PictureChanges& c, int gap, const std::string& what) {
  std::vector<std::vector<const ChangedRun*>> byRow(kRows);
  for (const ChangedRun& r : c.runs) byRow[size_t(r.y)].push_back(&r);
  for (int y = 0; y < kRows; ++y) {
    int previousEnd = -1000;
    size_t next = 0;
    for (int x = 0; x < kWidth; ++x) {
      while (next < byRow[y].size() && byRow[y][next]->x1 <= x) ++next;
      const bool inRun = next < byRow[y].size() && byRow[y][next]->x0 <= x;
      if (p.Changed(x, y)) {
        ASSERT_TRUE(inRun) << what << ": change (" << x << ", " << y << ")";
      }
    }
    for (const ChangedRun* r : byRow[y]) {
      ASSERT_TRUE(p.Changed(r->x0, y) && p.Changed(r->x1 - 1, y)) << what << " row " << y;
      ASSERT_GE(r->x0 - previousEnd, gap) << what << " row " << y;
      previousEnd = r->x1;
      int unchanged = 0;
      for (int x = r->x0; x < r->x1; ++x) {
        unchanged = p.Changed(x, y) ? 0 : unchanged + 1;
        ASSERT_LT(unchanged, gap) << what << " row " << y;
      }
      bool boxed = false;
      for (const ChangeBox& b : c.boxes) {
        boxed = boxed || (b.top <= y && y < b.end && b.x0 <= r->x0 && r->x1 <= b.x1);
      }
      ASSERT_TRUE(boxed) << what << ": run of row " << y << " at " << r->x0 << " in no box";
    }
  }
}

long BoxArea(const PictureChanges& c) {
  long area = 0;
  for (const ChangeBox& b : c.boxes) area += long(b.x1 - b.x0) * (b.end - b.top);
  return area;
}

TEST(PictureChanges, RunsAndBoxesCoverEveryChange) {
  PictureChanges c;
  for (int gap : {8, 21, 96}) {
    Pictures p;
    // Scattered changes from a fixed sequence, some in runs, some alone at word edges.
    uint32_t seed = 99;
    for (int i = 0; i < 3000; ++i) {
      seed = seed * 1103515245u + 12345u;
      const int x = int(seed >> 8) % kWidth, y = int(seed >> 20) % kRows;
      for (int k = 0; k < int(seed % 5); ++k) p.Change(std::min(kWidth - 1, x + k), y);
    }
    p.Change(0, 0), p.Change(kWidth - 1, 0), p.Change(7, 1), p.Change(8, 1);
    FindChanges(p.next.data(), p.shown.data(), kWidth, kRows, gap, c);
    ExpectCovered(p, c, gap, "gap " + std::to_string(gap));
  }
}

TEST(PictureChanges, NothingChangedIsNothingToSend) {
  Pictures p;
  PictureChanges c;
  p.Change(5, 5);
  FindChanges(p.next.data(), p.shown.data(), kWidth, kRows, 21, c);  // tables from a first call
  FindChanges(p.shown.data(), p.shown.data(), kWidth, kRows, 21, c);
  EXPECT_TRUE(c.runs.empty());
  EXPECT_TRUE(c.boxes.empty());
}

TEST(PictureChanges, LinesAreFollowedInFewNarrowBoxes) {
  struct Case {
    const char* what;
    int dx;  // columns the line moves per row
    size_t mostBoxes;
  };
  // A vertical line is one box one column wide; a slanting one is a box every gap rows or so,
  // never the rectangle around it.
  const Case cases[] = {
      {"vertical", 0, 1}, {"diagonal", 1, 300 / 20 + 1}, {"flat", 3, 300 / 6 + 1}};
  for (const Case& k : cases) {
    Pictures p;
    for (int y = 20; y < 320; ++y) {
      for (int x = 0; x < std::max(1, k.dx); ++x) p.Change(10 + (y - 20) * k.dx + x, y);
    }
    PictureChanges c;
    FindChanges(p.next.data(), p.shown.data(), kWidth, kRows, 21, c);
    ExpectCovered(p, c, 21, k.what);
    EXPECT_LE(c.boxes.size(), k.mostBoxes) << k.what;
    const long changed = 300L * std::max(1, k.dx);
    EXPECT_LE(BoxArea(c), changed * 21) << k.what;  // the box around a diagonal is 300 x 300
  }
}

}  // namespace
