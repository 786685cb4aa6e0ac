// Finding the runs of changed columns between two pictures and the boxes that send them.
#include "platform/picture_changes.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// Adds run y, x0 .. x1 - 1 to the box of the row above at or after match that it may join, or
// to a box of its own. Boxes above are looked at in the order of their columns, as runs come.
void PlaceRun(PictureChanges& c, int y, int x0, int x1, int gap, size_t& match) {
  c.runs.push_back(ChangedRun{y, x0, x1});
  while (match < c.above.size() && c.boxes[c.above[match]].x1 + gap <= x0) ++match;
  if (match < c.above.size()) {
    const size_t i = c.above[match];
    ChangeBox& b = c.boxes[i];
    const int low = std::min(b.x0, x0), high = std::max(b.x1, x1);
    if (b.x0 < x1 + gap && high - low < (x1 - x0) + gap && high - low < (b.x1 - b.x0) + gap) {
      b.x0 = low;
      b.x1 = high;
      b.end = y + 1;
      c.here.push_back(i);
      ++match;
      return;
    }
  }
  c.boxes.push_back(ChangeBox{x0, x1, y, y + 1});
  c.here.push_back(c.boxes.size() - 1);
}

}  // namespace

void FindChanges(const uint8_t* next, const uint8_t* shown, int width, int rows, int gap,
                 PictureChanges& changes) {
  changes.runs.clear();
  changes.boxes.clear();
  changes.above.clear();
  gap = std::max(gap, 8);
  for (int y = 0; y < rows; ++y) {
    const uint8_t* a = next + size_t(y) * size_t(width);
    const uint8_t* b = shown + size_t(y) * size_t(width);
    changes.here.clear();
    size_t match = 0;  // the first box above that the next run may join
    int start = -1, end = 0;
    // Eight columns at a time; a word that differs is a change from its first differing column
    // to its last.
    for (int x = 0; x + 8 <= width; x += 8) {
      uint64_t wa, wb;
      std::memcpy(&wa, a + x, 8);
      std::memcpy(&wb, b + x, 8);
      if (wa == wb) continue;
      int first = x, last = x + 7;
      if constexpr (std::endian::native == std::endian::little) {
        first += std::countr_zero(wa ^ wb) / 8;
        last -= std::countl_zero(wa ^ wb) / 8;
      }
      if (start >= 0 && first - end >= gap) {
        PlaceRun(changes, y, start, end, gap, match);
        start = -1;
      }
      if (start < 0) start = first;
      end = last + 1;
    }
    if (start >= 0) PlaceRun(changes, y, start, end, gap, match);
    std::swap(changes.above, changes.here);
  }
}
