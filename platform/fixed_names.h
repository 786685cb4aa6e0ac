// The fixed names of the files the program reads and writes in its current folder.
#pragma once
#include <string_view>

inline constexpr char kTemporaryMapBase[] = "KORV$$";  // the map carried to the 3D view
inline constexpr char kTemporaryMapFile[] = "KORV$$.M3D";
inline constexpr char kTemporaryMapEntry[] = "Korv$$";  // how the file list would show it
inline constexpr char kListingFile[] = "FILES.$$$";     // the map-file listing
inline constexpr char kErrorLogFile[] = "ERROR.LOG";
inline constexpr char kCursorFile[] = "PRECISE.CUR";
inline constexpr char kFontGlyphFile[] = "FONT14.FON";
inline constexpr char kFontWidthFile[] = "FONT.WTH";
inline constexpr char kQuitIcon[] = "X.BGF";
inline constexpr char kHideIcon[] = "CLOSE.BGF";
inline constexpr char kUpArrowIcon[] = "UPAR.BGF";
inline constexpr char kDownArrowIcon[] = "DNAR.BGF";
inline constexpr char kViewerIcon[] = "3D.BGF";
inline constexpr char kWindowIcon[] = "KORVANE.BMP";  // the window's icon, the desktop's art

// The files the program itself makes in its current folder. They are never opened, created or
// emptied through a link planted at their names: a link there is replaced, or left alone.
inline bool IsOwnFileName(std::string_view path) {
  return path == kListingFile || path == kErrorLogFile || path == kTemporaryMapFile;
}
