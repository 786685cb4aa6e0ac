// glTF 2.0 text of the map's segments and quads: positions as floats, indices as 16-bit numbers,
// all in one buffer embedded as base64.
#include "editor/map_gltf.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "editor/base64.h"
#include "editor/map_mesh.h"

namespace {

constexpr int kFloat = 5126;
constexpr int kUnsignedShort = 5123;
constexpr int kArrayBuffer = 34962;
constexpr int kElementArrayBuffer = 34963;
constexpr int kLines = 1;
constexpr int kTriangles = 4;

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u == 0x7F || u >= 0x80) {
      out += '?';  // file names only: kept to plain ASCII, so the text is valid UTF-8
    } else {
      out += c;
    }
  }
  return out + "\"";
}

void PutFloat(std::string& buffer, int32_t value) {
  const float f = float(value);  // 16-bit values and their sums are exact as floats
  char bytes[4];
  std::memcpy(bytes, &f, 4);
  buffer.append(bytes, 4);  // little-endian on every machine Korvane builds for
}

void PutIndex(std::string& buffer, uint32_t value) {
  buffer += char(value & 0xFF);
  buffer += char((value >> 8) & 0xFF);
}

// A float VEC3 accessor of points with the bounds glTF requires for positions.
std::string PositionAccessor(int view, const std::vector<MeshPoint>& points) {
  MeshPoint low = points.front(), high = points.front();
  for (const MeshPoint& p : points) {
    for (int k = 0; k < 3; ++k) {
      low[size_t(k)] = std::min(low[size_t(k)], p[size_t(k)]);
      high[size_t(k)] = std::max(high[size_t(k)], p[size_t(k)]);
    }
  }
  auto triple = [](const MeshPoint& p) {
    return "[" + std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) +
           "]";
  };
  return "{\"bufferView\":" + std::to_string(view) +
         ",\"componentType\":" + std::to_string(kFloat) +
         ",\"count\":" + std::to_string(points.size()) +
         ",\"type\":\"VEC3\",\"min\":" + triple(low) + ",\"max\":" + triple(high) + "}";
}

std::string IndexAccessor(int view, size_t count) {
  return "{\"bufferView\":" + std::to_string(view) +
         ",\"componentType\":" + std::to_string(kUnsignedShort) +
         ",\"count\":" + std::to_string(count) + ",\"type\":\"SCALAR\"}";
}

std::string View(size_t offset, size_t length, int target) {
  return "{\"buffer\":0,\"byteOffset\":" + std::to_string(offset) +
         ",\"byteLength\":" + std::to_string(length) + ",\"target\":" + std::to_string(target) +
         "}";
}

}  // namespace

std::string MapGltf(std::string_view name, int32_t extrude, std::string_view generator) {
  const MapMesh mesh = BuildMapMesh(extrude);
  const std::string quotedName = JsonString(name.empty() ? "map" : name);
  std::string json =
      "{\"asset\":{\"version\":\"2.0\",\"generator\":" + JsonString(generator) + "},\"scene\":0,";
  if (mesh.lines.empty()) {
    // Nothing to draw: a scene of that name without nodes, and no mesh (glTF has no empty one).
    return json + "\"scenes\":[{\"name\":" + quotedName + "}]}\n";
  }
  std::string buffer, views, accessors, primitives;
  auto addView = [&](size_t offset, int target) {
    if (!views.empty()) views += ",";
    views += View(offset, buffer.size() - offset, target);
  };
  // Line points, then line indices; quad corners, then quad indices. Every piece is a multiple
  // of four bytes long, so each view starts aligned for its floats.
  for (const MeshPoint& p : mesh.points) {
    for (int32_t v : p) PutFloat(buffer, v);
  }
  addView(0, kArrayBuffer);
  size_t start = buffer.size();
  for (const auto& line : mesh.lines) {
    PutIndex(buffer, line[0]);
    PutIndex(buffer, line[1]);
  }
  addView(start, kElementArrayBuffer);
  accessors = PositionAccessor(0, mesh.points) + "," + IndexAccessor(1, mesh.lines.size() * 2);
  primitives =
      "{\"attributes\":{\"POSITION\":0},\"indices\":1,\"mode\":" + std::to_string(kLines) + "}";
  if (!mesh.quads.empty()) {
    std::vector<MeshPoint> corners;
    start = buffer.size();
    for (const auto& quad : mesh.quads) {
      for (const MeshPoint& p : quad) {
        corners.push_back(p);
        for (int32_t v : p) PutFloat(buffer, v);
      }
    }
    addView(start, kArrayBuffer);
    start = buffer.size();
    for (uint32_t q = 0; q < mesh.quads.size(); ++q) {
      for (uint32_t corner : {0u, 1u, 2u, 0u, 2u, 3u}) PutIndex(buffer, q * 4 + corner);
    }
    addView(start, kElementArrayBuffer);
    accessors += "," + PositionAccessor(2, corners) + "," + IndexAccessor(3, mesh.quads.size() * 6);
    primitives +=
        ",{\"attributes\":{\"POSITION\":2},\"indices\":3,\"mode\":" + std::to_string(kTriangles) +
        ",\"material\":0}";
    json += "\"materials\":[{\"name\":\"walls\",\"doubleSided\":true}],";
  }
  json += "\"scenes\":[{\"name\":" + quotedName +
          ",\"nodes\":[0]}],\"nodes\":[{\"name\":" + quotedName +
          ",\"mesh\":0}],\"meshes\":[{\"name\":" + quotedName + ",\"primitives\":[" + primitives +
          "]}],\"accessors\":[" + accessors + "],\"bufferViews\":[" + views +
          "],\"buffers\":[{\"byteLength\":" + std::to_string(buffer.size()) +
          ",\"uri\":\"data:application/octet-stream;base64," + Base64Text(buffer) + "\"}]}\n";
  return json;
}
