// Fuzzes the map reader: any bytes as a .M3D file, loaded onto the canvas, then saved and loaded
// again, which must give back the same walls without a single failure. A file made only of
// plain integers, blanks, commas and line ends (CR LF, LF or a lone CR) must load exactly the
// walls its numbers give, and the viewer's reader must read the same walls from it.
#include <cstring>
#include <optional>
#include <vector>

#include "editor/map_file.h"
#include "editor/wall_list.h"
#include "platform/failures.h"
#include "tests/fuzz/fuzz_support.h"
#include "viewer/scene.h"

namespace {

// The values LoadMap stores from a map file whose every item is a plain 16-bit integer (files
// with a tab are left out), with whether the last item's delimiter is the file's last byte. None
// for other files. Every line ends at CR LF, LF or a lone CR. Blanks or line ends after the last
// item are not the end of the file: one more read runs into the end and fails, and the value
// read before (0 when there was none) is stored once more.
struct PlainMap {
  std::vector<int16_t> numbers;
  bool endsAfterLastNumber;
};

std::optional<PlainMap> ReadPlainMap(std::string_view bytes) {
  // The length of the line end at i; 0 when none is there.
  auto lineEndAt = [&](size_t i) -> size_t {
    if (i >= bytes.size() || (bytes[i] != '\r' && bytes[i] != '\n')) return 0;
    return bytes.substr(i, 2) == "\r\n" ? 2 : 1;
  };
  const size_t headerEnd = bytes.find_first_of("\r\n");
  if (headerEnd == std::string_view::npos) return PlainMap{{}, true};
  if (bytes.find('\t', headerEnd) != std::string_view::npos) return std::nullopt;
  PlainMap map{{}, true};
  size_t pos = headerEnd + lineEndAt(headerEnd);
  size_t afterLast = pos;
  for (;;) {
    while (pos < bytes.size() && (bytes[pos] == ' ' || lineEndAt(pos) > 0)) {
      pos += bytes[pos] == ' ' ? 1 : lineEndAt(pos);
    }
    if (pos >= bytes.size()) break;
    size_t end = pos;
    while (end < bytes.size() && bytes[end] != ',' && lineEndAt(end) == 0) ++end;
    std::string_view item = bytes.substr(pos, end - pos);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    size_t i = item.empty() || (item[0] != '+' && item[0] != '-') ? 0 : 1;
    if (i == item.size()) return std::nullopt;
    int32_t value = 0;
    for (; i < item.size(); ++i) {
      if (item[i] < '0' || item[i] > '9') return std::nullopt;
      value = value * 10 + (item[i] - '0');
      if (value > 32768) return std::nullopt;
    }
    if (item[0] == '-') value = -value;
    if (value > 32767) return std::nullopt;
    map.numbers.push_back(static_cast<int16_t>(value));
    pos = end >= bytes.size() ? end : end + (bytes[end] == ',' ? 1 : lineEndAt(end));
    afterLast = pos;
  }
  map.endsAfterLastNumber = afterLast == bytes.size();
  if (!map.endsAfterLastNumber) map.numbers.push_back(map.numbers.empty() ? 0 : map.numbers.back());
  return map;
}

int16_t Wrap(int32_t value) { return static_cast<int16_t>(static_cast<uint16_t>(value)); }

void CheckPlainMap(const PlainMap& map) {
  const size_t count = map.numbers.size() / 6;
  if (count > static_cast<size_t>(kMaxWalls)) return;  // what happens past 500 is open
  const auto& v = map.numbers;
  fuzz::Check(walls.nextWall == static_cast<int16_t>(count + 1),
              "LoadMap read another number of walls than the file's numbers give");
  for (size_t w = 1; w <= count; ++w) {
    const size_t k = 6 * (w - 1);
    fuzz::Check(walls.x1[w] == Wrap(v[k] + 320) && walls.y1[w] == Wrap(v[k + 1] + 240) &&
                    walls.z1[w] == v[k + 2] && walls.x2[w] == Wrap(v[k + 3] + 320) &&
                    walls.y2[w] == Wrap(v[k + 4] + 240) && walls.z2[w] == v[k + 5],
                "LoadMap stored a wall other than the file's numbers");
  }
  // The viewer tests the end only after whole walls: the same walls when the file ends right
  // after a whole wall.
  if (count == 0 || v.size() % 6 != 0 || !map.endsAfterLastNumber) return;
  Scene scene{};
  ReadSceneWalls(scene, "FUZZ.M3D");
  fuzz::Check(scene.wallCount == static_cast<int16_t>(count + 1),
              "the viewer read another number of walls than LoadMap");
  for (size_t w = 1; w <= count; ++w) {
    const size_t k = 6 * (w - 1);
    fuzz::Check(scene.wallX1[w] == v[k] && scene.wallY1[w] == Wrap(v[k + 1] + 50) &&
                    scene.wallZ1[w] == Wrap(v[k + 2] - 50) && scene.wallX2[w] == v[k + 3] &&
                    scene.wallY2[w] == Wrap(v[k + 4] + 50) &&
                    scene.wallZ2[w] == Wrap(v[k + 5] - 50),
                "the viewer read a wall other than the file's numbers");
  }
}

void CheckWallCount() {
  fuzz::Check(walls.nextWall >= 1 && walls.nextWall <= kMaxWalls + 1,
              "nextWall outside 1 .. 501 after LoadMap");
}

}  // namespace

const fuzz::Target fuzz::kTarget{"map_file", 12, "FUZZ.M3D"};

void fuzz::RunInput(std::string_view input) {
  ResetWallList();

  std::string name = "fuzz";
  LoadMap(name);
  fuzz::Check(name == "fuzz.M3D", "LoadMap left another name than fuzz.M3D");
  CheckWallCount();
  fuzz::CheckNothingOffScreen();
  if (const auto plain = ReadPlainMap(input)) CheckPlainMap(*plain);

  // What was loaded must survive a save and a load unchanged.
  static WallList loaded;
  std::memcpy(&loaded, &walls, sizeof walls);
  const int32_t failuresBefore = failureCount;
  std::string round = "ROUND";
  fuzz::Check(SaveMap(round), "SaveMap of a loaded wall list failed");
  LoadMap(round);
  CheckWallCount();
  fuzz::Check(walls.nextWall == loaded.nextWall, "a save and load changed the number of walls");
  for (int i = 1; i < walls.nextWall; ++i) {
    fuzz::Check(walls.x1[i] == loaded.x1[i] && walls.y1[i] == loaded.y1[i] &&
                    walls.z1[i] == loaded.z1[i] && walls.x2[i] == loaded.x2[i] &&
                    walls.y2[i] == loaded.y2[i] && walls.z2[i] == loaded.z2[i],
                "a save and load changed a wall");
  }
  // A saved empty map is the header alone, whose one read past the end is the only failure.
  const int32_t expected = loaded.nextWall == 1 ? 1 : 0;
  fuzz::Check(failureCount - failuresBefore == expected,
              "saving and loading a wall list raised failures");
  fuzz::CheckNothingOffScreen();
}
