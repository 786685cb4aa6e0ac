// Links that carry a map: the walls as varints of their differences, compressed with DEFLATE and
// written in URL-safe base64, behind the map's name.
//
// The packed walls: a format byte (1), the number of walls, then six numbers per wall in map
// coordinates (as the file has them): x1, y1 and z1 less the previous wall's second end (the
// first wall's less (0, 0, -10)), then x2, y2 and z2 less x1, y1 and z1. A chain drawn with the
// mouse thus costs three zero bytes and its steps per wall. Each number is zigzag coded (0, -1,
// 1, -2, ... as 0, 1, 2, 3, ...) in 7-bit groups, lowest first, at most three of them.
#include "editor/map_link.h"

#include <cstdint>

#include "editor/base64.h"
#include "editor/deflate.h"
#include "editor/wall_list.h"
#include "platform/number_text.h"

namespace {

constexpr uint8_t kPackFormat = 1;
constexpr char kNameKey[] = "map=";
constexpr char kWallsKey[] = "walls=";

bool NameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

void PutNumber(std::string& out, int32_t value) {
  uint32_t zigzag = value < 0 ? uint32_t(-(value + 1)) * 2 + 1 : uint32_t(value) * 2;
  while (zigzag >= 0x80) {
    out += char(0x80 | (zigzag & 0x7F));
    zigzag >>= 7;
  }
  out += char(zigzag);
}

bool TakeNumber(std::string_view bytes, size_t& at, int32_t& value) {
  uint32_t zigzag = 0;
  for (int group = 0; group < 3; ++group) {
    if (at >= bytes.size()) return false;
    const uint8_t byte = uint8_t(bytes[at++]);
    zigzag |= uint32_t(byte & 0x7F) << (7 * group);
    if ((byte & 0x80) == 0) {
      value = (zigzag & 1) != 0 ? -int32_t(zigzag >> 1) - 1 : int32_t(zigzag >> 1);
      return true;
    }
  }
  return false;
}

// Map coordinates of slot i, as the file writes them.
void MapWall(int i, int32_t (&v)[6]) {
  v[0] = Wrap16(int32_t(walls.x1[i]) - 320);
  v[1] = Wrap16(int32_t(walls.y1[i]) - 240);
  v[2] = walls.z1[i];
  v[3] = Wrap16(int32_t(walls.x2[i]) - 320);
  v[4] = Wrap16(int32_t(walls.y2[i]) - 240);
  v[5] = walls.z2[i];
}

std::string PackWalls() {
  const int count = walls.nextWall - 1 < kMaxWalls ? walls.nextWall - 1 : kMaxWalls;
  std::string out;
  out += char(kPackFormat);
  PutNumber(out, count);
  int32_t previous[3] = {0, 0, -10};
  for (int i = 1; i <= count; ++i) {
    int32_t v[6];
    MapWall(i, v);
    for (int k = 0; k < 3; ++k) PutNumber(out, v[k] - previous[k]);
    for (int k = 0; k < 3; ++k) PutNumber(out, v[3 + k] - v[k]);
    for (int k = 0; k < 3; ++k) previous[k] = v[3 + k];
  }
  return out;
}

LinkedMap Refuse(std::string problem) { return LinkedMap{false, "", "", std::move(problem)}; }

// The value of key in a fragment of "key=value" pairs joined by '&'; false when it is missing
// or given twice.
bool FragmentValue(std::string_view fragment, std::string_view key, std::string_view& value) {
  bool found = false;
  size_t at = 0;
  while (at <= fragment.size()) {
    size_t end = fragment.find('&', at);
    if (end == std::string_view::npos) end = fragment.size();
    const std::string_view pair = fragment.substr(at, end - at);
    if (pair.substr(0, key.size()) == key) {
      if (found) return false;
      found = true;
      value = pair.substr(key.size());
    }
    at = end + 1;
  }
  return found;
}

// The map file of packed walls; false when they are not exactly a packed map.
bool UnpackWalls(std::string_view bytes, std::string& text) {
  size_t at = 0;
  if (bytes.empty() || uint8_t(bytes[at++]) != kPackFormat) return false;
  int32_t count = 0;
  if (!TakeNumber(bytes, at, count) || count < 0 || count > kMaxWalls) return false;
  text = "3D Map File v1.2\r\n";
  int32_t previous[3] = {0, 0, -10};
  for (int32_t i = 0; i < count; ++i) {
    int32_t v[6];
    for (int k = 0; k < 6; ++k) {
      int32_t step = 0;
      if (!TakeNumber(bytes, at, step)) return false;
      v[k] = (k < 3 ? previous[k] : v[k - 3]) + step;
      if (v[k] < -32768 || v[k] > 32767) return false;
    }
    for (int k = 0; k < 3; ++k) previous[k] = v[3 + k];
    for (int k = 0; k < 6; ++k) text += NumberText(v[k]) + (k < 5 ? "," : "\r\n");
  }
  return at == bytes.size();
}

}  // namespace

std::string LinkName(std::string_view path) {
  const size_t slash = path.rfind('/');
  std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  base = base.substr(0, base.find('.'));
  std::string name;
  for (char c : base) {
    if (NameCharacter(c) && name.size() < kLinkNameLength) name += c;
  }
  return name.empty() ? "MAP" : name;
}

std::string MapLink(std::string_view base, std::string_view name) {
  return std::string(base.substr(0, base.find('#'))) + "#" + kNameKey + LinkName(name) + "&" +
         kWallsKey + Base64UrlText(DeflateBytes(PackWalls()));
}

LinkedMap ReadMapLink(std::string_view link) {
  const size_t hash = link.find('#');
  const std::string_view fragment = hash == std::string_view::npos ? link : link.substr(hash + 1);
  if (fragment.size() > kLinkTextLimit + 64) return Refuse("The link is too long to hold a map.");
  std::string_view name, data;
  if (!FragmentValue(fragment, kNameKey, name) || !FragmentValue(fragment, kWallsKey, data)) {
    return Refuse("The link does not hold a map.");
  }
  bool nameOk = !name.empty() && name.size() <= kLinkNameLength;
  for (char c : name) nameOk = nameOk && NameCharacter(c);
  if (!nameOk) return Refuse("The link's map name is not one Korvane can use.");
  std::string compressed, packed, text;
  if (!ReadBase64Url(data, kLinkTextLimit, compressed) ||
      !InflateBytes(compressed, kLinkPackedLimit, packed) || !UnpackWalls(packed, text)) {
    return Refuse("The link's map is damaged: it cannot be read.");
  }
  return LinkedMap{true, std::string(name), std::move(text), ""};
}
