// korvane-export: one map file, read as the editor reads it, written as an SVG or PNG picture of
// the canvas, an OBJ or glTF file of its walls, or a link that opens it in the web page.
#include <sys/stat.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "editor/map_file.h"
#include "editor/map_gltf.h"
#include "editor/map_link.h"
#include "editor/map_obj.h"
#include "editor/map_picture.h"
#include "editor/map_svg.h"
#include "editor/wall_list.h"
#include "platform/display.h"
#include "platform/export/display_export.h"
#include "platform/export/png_bytes.h"
#include "platform/failures.h"
#include "platform/files.h"
#include "platform/graphics_surface.h"
#include "platform/letters.h"
#include "platform/regular_file.h"
#include "platform/text_file.h"

namespace {

// Turns the command line into a checked Request, loads the map, builds the whole result in memory
// and only then writes it. MapSvg, MapCanvas, MapObj and MapGltf are handed no walls, so ReadMap
// has to run before them. Errors leave through Usage or Fail, which do not return: both end in
// DisplayEndProgram, which discards the file that pendingOutput points to. WriteOutput therefore
// sets that pointer while a temporary file may exist and clears it before its local target goes
// away.
constexpr char kUsage[] =
    "usage: korvane-export --format svg [--grid] MAP.M3D OUT.svg\n"
    "       korvane-export --format png [--size N] MAP.M3D OUT.png\n"
    "       korvane-export --format obj|gltf [--extrude H] MAP.M3D OUT\n"
    "       korvane-export --format link --base URL MAP.M3D\n";

constexpr char kHelp[] =
    "Converts a Korvane map file. OUT may be - for standard output.\n"
    "  --format svg    the plan as the canvas shows it, in the 16 colours\n"
    "  --grid          (svg) with the canvas's grid\n"
    "  --format png    the canvas with the map, as the editor shows it\n"
    "  --size N        (png) scaled to fit N x N, 4:3, each pixel the average of its area\n"
    "  --format obj    Wavefront OBJ: one line element per wall\n"
    "  --format gltf   glTF 2.0, buffer embedded: one LINES primitive of the walls\n"
    "  --extrude H     (obj, gltf) each wall also as a quad H units high\n"
    "  --format link   prints the link that opens the map in the page at --base URL\n"
    "  --help, --version  print this text or the version (as the only argument)\n"
    "Failures while reading the map are recorded in ERROR.LOG in the current folder (on\n"
    "standard error when it cannot be written). Exit status: 0 done, 1 failure, 2 bad usage.\n";

constexpr int kMaxSize = 4096;

// Zero can mean "not given" for size and extrude because ParseArguments refuses a written 0 for
// both.
struct Request {
  std::string format;
  bool grid = false;
  int size = 0;         // 0: the canvas at its own size
  int32_t extrude = 0;  // 0: lines only
  std::string base;     // link: the page's address
  // Kept apart from base so that an empty --base still counts as given.
  bool baseGiven = false;
  std::vector<std::string> files;
};

[[noreturn]] void Usage(const std::string& problem) {
  std::fprintf(stderr, "korvane-export: %s\n%s", problem.c_str(), kUsage);
  DisplayEndProgram(2);
}

[[noreturn]] void Fail(const std::string& problem) {
  std::fprintf(stderr, "korvane-export: %s\n", problem.c_str());
  DisplayEndProgram(1);
}

// The text must be a number from end to end: from_chars stops at the x of "12x", short of the
// text's end, and reports a number too big for int32_t in ec. A leading blank or + is refused too.
// A number outside low..high is still stored in value, so callers must look at the result first.
bool ParseWhole(std::string_view text, int32_t low, int32_t high, int32_t& value) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && value >= low && value <= high;
}

Request ParseArguments(int argc, char** argv) {
  Request request;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--grid") {
      request.grid = true;
      continue;
    }
    if (word == "--format" || word == "--size" || word == "--extrude" || word == "--base") {
      if (i + 1 >= argc) Usage(std::string(word) + " needs a value");
      // The next word is the value whatever it looks like: "--size --grid" hands "--grid" to
      // ParseWhole, which refuses it.
      const std::string value = argv[++i];
      if (word == "--format") {
        request.format = value;
      } else if (word == "--size") {
        if (!ParseWhole(value, 1, kMaxSize, request.size)) {
          Usage("bad --size '" + value + "' (1 to " + std::to_string(kMaxSize) + ")");
        }
      } else if (word == "--extrude") {
        if (!ParseWhole(value, -32768, 32767, request.extrude) || request.extrude == 0) {
          Usage("bad --extrude '" + value + "' (a whole number, not 0, -32768 to 32767)");
        }
      } else {
        request.base = value;
        request.baseGiven = true;
      }
      continue;
    }
    // A lone - passes as a file name, since WriteOutput takes it for standard output.
    if (word.size() > 1 && word[0] == '-') Usage("unknown option '" + std::string(word) + "'");
    request.files.emplace_back(word);
  }
  const std::string& f = request.format;
  if (f.empty()) Usage("--format is required");
  if (f != "svg" && f != "png" && f != "obj" && f != "gltf" && f != "link") {
    Usage("unknown format '" + f + "'");
  }
  // Combinations are checked after the loop because options may come in any order, --grid before
  // --format included.
  if (request.grid && f != "svg") Usage("--grid is for --format svg");
  if (request.size != 0 && f != "png") Usage("--size is for --format png");
  if (request.extrude != 0 && f != "obj" && f != "gltf") Usage("--extrude is for obj and gltf");
  // Both sides must agree: a link without --base fails as false against true, an svg with one as
  // true against false.
  if (request.baseGiven != (f == "link"))
    Usage("--base URL goes with --format link, and only there");
  if (f == "link") {
    for (char c : request.base) {
      // Without the cast, bytes above 0x7F would be negative where char is signed, and would be
      // refused as blanks.
      if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) Usage("--base URL has a blank");
    }
    if (request.base.empty()) Usage("--base URL is empty");
    if (request.files.size() != 1) Usage("--format link takes the map alone");
  } else if (request.files.size() != 2) {
    Usage("give the map and the output file");
  }
  return request;
}

// The map's name: its file's name without the folders and without the ending .M3D.
std::string MapName(const std::string& path) {
  const size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // "maps/HOUSE.M3D" gives "HOUSE"; a file called just ".M3D" has only four characters and keeps
  // its name, so the name does not become empty.
  if (name.size() > 4 && UpperLetters(name.substr(name.size() - 4)) == ".M3D") {
    name.resize(name.size() - 4);
  }
  return name;
}

// Why a file cannot be read or written, in words; the failure's own message unless the path
// names something other than a file.
std::string Problem(const std::string& path, int16_t code, bool output) {
  struct stat info;
  // Only this code is looked into, as FailureForErrno gives it for a folder among other causes.
  // stat follows links, so the answer describes what the link leads to.
  if (code == kPathFileAccessError && stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return output ? "it is a folder" : "it is a folder, not a map file";
    if (!S_ISREG(info.st_mode)) return "it is not a regular file (a FIFO, a device or a socket)";
  }
  return FailureMessage(code);
}

void ReadMap(const std::string& path) {
  SetScreenMode(12);
  ResetWallList();
  // Failures are recorded as the editor records them from its first map load on.
  errorHandlerArmed = true;
  const int16_t openFailure = ReadMapWalls(path, path);
  // Closed before the check, because Fail does not return.
  CloseFile(inputFile);
  if (openFailure != 0) Fail("cannot read " + path + ": " + Problem(path, openFailure, false));
}

// Writes bytes to the file out, whole or not at all: into a temporary file beside it, made
// durable, then renamed over it. "-" is standard output.
void WriteOutput(const std::string& out, const std::string& bytes) {
  if (out == "-") {
    if (const int16_t code = WriteAllBytes(1, bytes)) {
      Fail("cannot write standard output: " + std::string(FailureMessage(code)));
    }
    return;
  }
  FileReplacement target = PlanReplacement(out);
  // Helpers raise failures on their own, so a changed count, not one return value, tells below
  // that something went wrong.
  int32_t failuresBefore = failureCount;
  // Asked before anything is created, so a refused target leaves no temporary file.
  if (const int16_t refusal = ReplacementRefusal(target)) {
    RaiseFailure(refusal, out);
  } else {
    // Set before the temporary file is made, so that an end of the program at any later step
    // removes it.
    pendingOutput = &target;
    TextFile file{};
    if (OpenReplacement(target, file, out)) {
      int16_t code = WriteAllBytes(file.fd, bytes);
      if (code == 0) code = SyncToDisk(file);
      if (code != 0) RaiseFailure(code, out);
      // The file is closed even after a failed write. A failed close sets code too, which keeps
      // the commit below from renaming a doubtful file over the old one.
      if (!CloseFile(file)) code = lastFailureCode;
      if (code == 0 && (code = CommitReplacement(target)) != 0) RaiseFailure(code, out);
    } else {
      // OpenReplacement can fail after it has attached a descriptor, for example when the mode
      // cannot be set.
      CloseFile(file);
    }
  }
  if (failureCount != failuresBefore) {
    DiscardReplacement(target);
    // Already discarded, so DisplayEndProgram, reached through Fail, need not do it again.
    pendingOutput = nullptr;
    Fail("cannot write " + out + ": " + Problem(out, lastFailureCode, true));
  }
  pendingOutput = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--help") {
    std::printf("%s%s", kUsage, kHelp);
    return 0;
  }
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::puts("korvane-export " KORVANE_VERSION);
    return 0;
  }
  const Request request = ParseArguments(argc, argv);
  // ParseArguments has made sure of one file for a link and two otherwise, so files[0] and, below,
  // files[1] exist.
  const std::string& map = request.files[0];
  ReadMap(map);
  const std::string name = MapName(map);
  std::string bytes;
  if (request.format == "link") {
    bytes = MapLink(request.base, map) + "\n";
    if (const int16_t code = WriteAllBytes(1, bytes)) {
      Fail("cannot write standard output: " + std::string(FailureMessage(code)));
    }
    DisplayEndProgram(0);
  }
  if (request.format == "svg") {
    bytes = MapSvg(name, request.grid);
  } else if (request.format == "png") {
    const std::vector<uint8_t> canvas = MapCanvas(true);
    if (request.size == 0) {
      bytes = PalettePngBytes(canvas, kCanvasWidth, kCanvasHeight);
    } else {
      const int height = ThumbnailHeight(request.size);
      // Averaged pixels can have colours outside the 16, so the scaled picture is written as RGB
      // and not with the palette.
      bytes = RgbPngBytes(ScaledCanvas(canvas, request.size, height), request.size, height);
    }
    // The encoders report failure as an empty string; stopping here leaves the output file
    // untouched.
    if (bytes.empty()) Fail("cannot make the PNG picture");
  } else if (request.format == "obj") {
    bytes = MapObj(name, request.extrude);
  } else {
    bytes = MapGltf(name, request.extrude, "Korvane " KORVANE_VERSION);
  }
  WriteOutput(request.files[1], bytes);
  DisplayEndProgram(0);
}
