// Where the screen's picture goes in a window or on a full screen: the largest whole factor of
// 640 x 480 that fits, centred; the two-page mode's 350 rows fill the same 4:3 frame.
#pragma once

struct PicturePlace {
  int factor;         // frame pixels per screen pixel across, and per row of the 480-row mode
  int left, top;      // the frame's top-left corner in the output (negative when it is larger)
  int width, height;  // the frame: 640 x 480 times the factor
};

// The place in an output of width x height pixels; the factor is at least 1.
PicturePlace PlaceInOutput(int width, int height);

// The screen row (of rows, 480 or 350) that frame row r (0 .. 480 * factor - 1) shows, r * rows
// / (480 * factor) rounded down: a row of the 480-row mode is factor frame rows tall, a row of
// the 350-row mode 480 * factor / 350 rounded down or up, so that mode keeps its 4:3 look.
int SourceRow(int r, int rows, int factor);
// The first frame row that shows screen row y (y = rows gives the frame's height).
int FirstFrameRow(int y, int rows, int factor);
