// The plan of the wall list as an SVG picture, pixel for pixel the canvas.
#pragma once
#include <string>
#include <string_view>

// A 640 x 480 SVG document titled name: the canvas's colour-7 ground, its grid when grid is
// true, and the walls and markers as the canvas's own pixels (runs of whole pixels, so that any
// renderer draws them exactly at the canvas's size).
std::string MapSvg(std::string_view name, bool grid);
