// What changed between two pictures of colour numbers, row by row: the runs of changed columns
// a back end redraws, and the boxes it sends them in.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Columns x0 .. x1 - 1 of row y changed (with unchanged columns between them shorter than the
// gap).
struct ChangedRun {
  int y, x0, x1;
};

// Columns x0 .. x1 - 1 of rows top .. end - 1: a rectangle to send.
struct ChangeBox {
  int x0, x1, top, end;
};

// The record FindChanges fills, kept between calls so that its tables are reused.
struct PictureChanges {
  std::vector<ChangedRun> runs;     // in the order of rows, then columns
  std::vector<ChangeBox> boxes;     // every run lies inside one of them
  std::vector<size_t> above, here;  // boxes reaching the row above, and this row
};

// Compares rows 0 .. rows - 1 of next and shown (width columns each, a multiple of 8). A run
// ends where gap or more unchanged columns follow (gap is at least 8: the changes within one
// compared word of eight are one run). A run joins the box of the row above that it overlaps
// when that widens the box and the run by fewer than gap columns each; otherwise it starts a box
// of its own. So boxes follow a wireframe's lines and a moved window's edges from row to row and
// hold few columns that did not change.
void FindChanges(const uint8_t* next, const uint8_t* shown, int width, int rows, int gap,
                 PictureChanges& changes);
