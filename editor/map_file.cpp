// The .M3D map file, its writer and reader, and the error handler with its log ERROR.LOG.
#include "editor/map_file.h"

#include <algorithm>

#include "editor/wall_list.h"
#include "platform/display.h"
#include "platform/failures.h"
#include "platform/files.h"
#include "platform/fixed_names.h"
#include "platform/graphics_surface.h"
#include "platform/number_text.h"
#include "platform/palette.h"
#include "platform/pointer_and_system.h"
#include "platform/text_file.h"
#include "widgets/tool_window.h"

bool errorHandlerArmed = false;

namespace {

constexpr std::string_view kMapHeader = "3D Map File v1.2";

// Map coordinates are canvas coordinates less (320, 240), formed in 16 bits with wrap.
int16_t Offset16(int16_t value, int delta) { return Wrap16(int32_t(value) + delta); }

}  // namespace

std::string WallLine(int i) {
  return NumberText(Offset16(walls.x1[i], -320)) + "," + NumberText(Offset16(walls.y1[i], -240)) +
         "," + NumberText(walls.z1[i]) + "," + NumberText(Offset16(walls.x2[i], -320)) + "," +
         NumberText(Offset16(walls.y2[i], -240)) + "," + NumberText(walls.z2[i]);
}

std::string MapFileText() {
  std::string text = std::string(kMapHeader) + "\r\n";
  const int count = std::min<int>(walls.nextWall - 1, kMaxWalls);
  for (int i = 1; i <= count; ++i) text += WallLine(i) + "\r\n";
  return text;
}

namespace {

void StoreField(int16_t slot, int k, int16_t v) {
  switch (k) {
    case 1:
      walls.x1[slot] = Offset16(v, 320);
      break;
    case 2:
      walls.y1[slot] = Offset16(v, 240);
      break;
    case 3:
      walls.z1[slot] = v;
      break;
    case 4:
      walls.x2[slot] = Offset16(v, 320);
      break;
    case 5:
      walls.y2[slot] = Offset16(v, 240);
      break;
    default:
      walls.z2[slot] = v;
      break;
  }
}

}  // namespace

std::string MapFileName(std::string_view name) {
  return std::string(name.substr(0, name.find('.'))) + ".M3D";
}

// The task's words for a failure: the title names the current map, not the 3D view's.
static std::string Doing(const char* verb, const std::string& name) {
  std::string doing = verb;
  if (name == MapFileName(kTemporaryMapBase)) doing.append(" ").append(name).append(" for 3D");
  return doing;
}

void DrawMapWall(int16_t slot) {
  DrawVertexMarker(walls.x1[slot], walls.y1[slot]);
  DrawVertexMarker(walls.x2[slot], walls.y2[slot]);
  DrawWallStroke(StrokeOrder::kLoading, walls.x1[slot], walls.y1[slot], walls.x2[slot],
                 walls.y2[slot]);
}

int16_t ReadMapWalls(std::string_view path, std::string_view name) {
  const int16_t openFailure = OpenForReading(inputFile, path) ? 0 : lastFailureCode;
  std::string header;
  ReadLine(inputFile, header);

  walls.nextWall = 1;
  int k = 1;
  int16_t v = 0;
  for (;;) {
    const size_t before = ReadPosition(inputFile);
    const bool readOk = ReadNumberItem(inputFile, v);
    if (walls.nextWall > kMaxWalls) {
      // No slot is left: a 501st wall is reported once and the rest of the file is not read (an
      // item that could not be read has had its own record).
      if (readOk) RaiseFailure(kOutOfMemory, name);
      break;
    }
    StoreField(walls.nextWall, k, v);
    if (++k == 7) {
      DrawMapWall(walls.nextWall);
      walls.nextWall = static_cast<int16_t>(walls.nextWall + 1);
      k = 1;
    }
    bool atEnd = false;
    if (!AtEndOfFile(inputFile, atEnd) || atEnd) break;
    // A failed read that took nothing from the file would fail again on the same bytes, for
    // ever; one that moved on has only lost its number.
    if (!readOk && ReadPosition(inputFile) == before) break;
  }
  return openFailure;
}

void LoadMap(std::string& name) {
  BeginTask();
  MouseHide();
  FillBox(0, 0, kScreenWidth, kMode12Height, kLightGrey);
  DrawGrid(10, 10);
  name = MapFileName(name);
  errorHandlerArmed = true;
  ReadMapWalls(LookUpIgnoringCase(name), name);
  toolWindow.visible = -1;
  MouseShow();
  CloseFile(inputFile);
  EndTask(Doing("could not load", name));
}

// The steps of SaveMap, within its task.
static bool WriteMapFile(std::string& name) {
  name = MapFileName(name);
  FileReplacement target = PlanReplacement(LookUpIgnoringCase(name));
  bool ok = true;
  TextFile saveFile{};
  if (const int16_t refusal = ReplacementRefusal(target)) {
    RaiseFailure(refusal, name);
    ok = false;
  } else if (!OpenReplacement(target, saveFile, name)) {
    ok = false;
  }
  // After a failed open these writes fail one by one (52), each with its own record.
  if (!WriteLine(saveFile, kMapHeader)) ok = false;
  const int count = std::min<int>(walls.nextWall - 1, kMaxWalls);
  for (int i = 1; i <= count; ++i) {
    if (!WriteLine(saveFile, WallLine(i))) ok = false;
  }
  if (!saveFile.open) return false;
  if (const int16_t code = ok ? SyncToDisk(saveFile) : 0) {
    RaiseFailure(code, name);
    ok = false;
  }
  if (!CloseFile(saveFile)) ok = false;
  if (const int16_t code = ok ? CommitReplacement(target) : 0) {
    RaiseFailure(code, name);
    ok = false;
  }
  if (!ok) DiscardReplacement(target);
  return ok;
}

bool SaveMap(std::string& name) {
  BeginTask();
  const bool ok = WriteMapFile(name);
  EndTask(Doing("could not save", name));
  return ok;
}

void LogError(int16_t code) {
  Beep(37, 1);
  const std::string record = "Korvane v1.2\r\nError No. " + NumberText(code) +
                             " Occured.\r\nDate Was : " + DateText() +
                             "\r\nTime Was : " + TimeText() + "\r\n-=-=-=-=-=-=-=-=-=-=-\r\n";
  // Written with plain calls so that a failure here never raises another failure; a log that
  // cannot be written sends its record to standard error instead.
  if (!AppendRecord(kErrorLogFile, record)) WriteToStandardError(record);
}
