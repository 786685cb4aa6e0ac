// The wall list as a Wavefront OBJ file: one line element per wall, named after the map.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// An OBJ text of object name: the distinct wall ends as vertices, an "l" element per wall of
// non-zero length, and with extrude not 0 an "f" quad per wall (see map_mesh.h).
std::string MapObj(std::string_view name, int32_t extrude);
