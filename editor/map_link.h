// A map carried in a link: the walls packed, compressed and written in the address's fragment,
// so that opening the link in the page loads the map. The same code makes links natively
// (korvane-export) and in the page.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// Longest name a link carries: the base names the tool window's Load and Save take.
inline constexpr size_t kLinkNameLength = 7;
// The longest walls text a link may hold: what 500 walls of any values need as stored DEFLATE
// (12,011 characters), with slack.
inline constexpr size_t kLinkTextLimit = 16384;
// The most bytes a link's walls may unpack to: 500 walls at their largest take 9,003.
inline constexpr size_t kLinkPackedLimit = 12288;

// The name a map goes by in a link: the text before the first "." of the file's own name (its
// folders left off), only letters, digits, "-" and "_" kept, at most seven of them; "MAP" when
// none is left.
std::string LinkName(std::string_view path);

// base (anything after a '#' in it left off) + "#map=NAME&walls=DATA": the wall list's walls
// under name (taken through LinkName).
std::string MapLink(std::string_view base, std::string_view name);

// What a fragment carried, or why it could not be read.
struct LinkedMap {
  bool ok;
  std::string name;     // ok: the map's name, without ".M3D"
  std::string text;     // ok: the map file as SaveMap writes it
  std::string problem;  // not ok: what is wrong, as a sentence for the user
};
// Reads a link's fragment (the part after '#', or the whole link). Bounded: a text longer than
// the longest link is refused before it is decoded, and the walls may unpack to at most
// kLinkPackedLimit bytes. The wall list is not touched.
LinkedMap ReadMapLink(std::string_view link);
