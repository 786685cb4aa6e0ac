// The whole-factor place of the picture and the rows each screen row covers.
#include "platform/picture_scale.h"

#include <algorithm>
#include <cstdint>

#include "platform/graphics_surface.h"

PicturePlace PlaceInOutput(int width, int height) {
  const int factor = std::max(1, std::min(width / kScreenWidth, height / kMode12Height));
  PicturePlace place{factor, 0, 0, kScreenWidth * factor, kMode12Height * factor};
  // Halves of an odd margin go to the right and the bottom; a frame larger than the output
  // overhangs both sides alike.
  place.left = (width - place.width) / 2;
  place.top = (height - place.height) / 2;
  return place;
}

int SourceRow(int r, int rows, int factor) {
  const int frameRows = kMode12Height * factor;
  if (r <= 0) return 0;
  if (r >= frameRows) return rows - 1;
  return int(int64_t(r) * rows / frameRows);
}

int FirstFrameRow(int y, int rows, int factor) {
  const int64_t frameRows = kMode12Height * factor;
  return int((int64_t(y) * frameRows + rows - 1) / rows);
}
