// OBJ text of the map's segments and quads.
#include "editor/map_obj.h"

#include "editor/map_mesh.h"

namespace {

// A name on one OBJ line: blanks and control characters would split or end it.
std::string ObjName(std::string_view name) {
  std::string out;
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    out += u <= 0x20 || u == 0x7F || u >= 0x80 ? '_' : c;
  }
  return out.empty() ? "map" : out;
}

std::string Vertex(const MeshPoint& p) {
  return "v " + std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]) +
         "\n";
}

}  // namespace

std::string MapObj(std::string_view name, int32_t extrude) {
  const MapMesh mesh = BuildMapMesh(extrude);
  std::string obj = "# Korvane map " + ObjName(name) + ": " + std::to_string(mesh.lines.size()) +
                    " walls as lines, " + std::to_string(mesh.zeroLength) +
                    " of zero length left out\n"
                    "# x right, y (the map's height) up, z (the map's y) towards the viewer\n"
                    "o " +
                    ObjName(name) + "\n";
  for (const MeshPoint& p : mesh.points) obj += Vertex(p);
  for (const auto& line : mesh.lines) {
    obj += "l " + std::to_string(line[0] + 1) + " " + std::to_string(line[1] + 1) + "\n";
  }
  // The quads' corners follow the wall ends, numbered on from them.
  size_t next = mesh.points.size() + 1;
  for (const auto& quad : mesh.quads) {
    for (const MeshPoint& p : quad) obj += Vertex(p);
  }
  for (size_t q = 0; q < mesh.quads.size(); ++q, next += 4) {
    obj += "f " + std::to_string(next) + " " + std::to_string(next + 1) + " " +
           std::to_string(next + 2) + " " + std::to_string(next + 3) + "\n";
  }
  return obj;
}
