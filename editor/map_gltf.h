// The wall list as a glTF 2.0 file: one .gltf with its buffer in a data URI, a LINES primitive of
// the walls, named after the map.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The glTF JSON of scene, node and mesh name: the walls of non-zero length as one LINES
// primitive, and with extrude not 0 their quads as a TRIANGLES primitive with a double-sided
// material (see map_mesh.h for the coordinates). generator names the writing program.
std::string MapGltf(std::string_view name, int32_t extrude, std::string_view generator);
