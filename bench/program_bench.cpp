// Whole program steps on the headless back end: the exit screen's text, a tool window redraw,
// loading and saving a 500-wall map, and the headless program's start-up timed as a process, in
// a folder of a few maps and in one of 10,000.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "bench/side_by_side.h"
#include "editor/map_file.h"
#include "editor/wall_list.h"
#include "platform/graphics_surface.h"
#include "platform/headless/display_headless.h"
#include "platform/pointer_and_system.h"
#include "platform/text_file.h"
#include "shell/startup_and_main_loop.h"
#include "shell/tool_window_commands.h"
#include "widgets/text_box_and_list.h"
#include "widgets/tool_window.h"
#include "widgets/vector_font.h"

extern char** environ;

namespace {

constexpr int kMapWalls = 500;
constexpr int kSessionFrames = 10000;

// A fresh folder holding a 500-wall map, three small maps for the file list, and the scripts
// of the start-up runs; made once per run of the benchmarks and removed at the end.
struct Workspace {
  std::string folder;
  std::vector<int16_t> walls;  // six map coordinates per wall, as in the file
  ~Workspace() {
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
  }
};

void WriteCrLf(const std::string& path, const std::vector<std::string>& lines) {
  std::ofstream out(path, std::ios::binary);
  for (const std::string& line : lines) out << line << "\r\n";
}

const Workspace& Work() {
  static Workspace work;
  if (!work.folder.empty()) return work;
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/korvane-bench-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  work.folder = pattern;
  // Grid-snapped chains of a few walls each, from a fixed pseudo-random sequence.
  uint32_t seed = 4242;
  auto next = [&seed](int range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % static_cast<uint32_t>(range));
  };
  std::vector<std::string> lines{"3D Map File v1.2"};
  int x = 0, y = 0, left = 0;
  for (int w = 0; w < kMapWalls; ++w) {
    if (left == 0) {
      x = next(60) * 10 - 300;
      y = next(44) * 10 - 220;
      left = 1 + next(8);
    }
    const int x2 = std::clamp(x + (next(9) - 4) * 10, -320, 319);
    const int y2 = std::clamp(y + (next(9) - 4) * 10, -240, 239);
    const int z1 = -10, z2 = next(4) == 0 ? -next(100) : -10;
    std::string line;
    for (int v : {x, y, z1, x2, y2, z2}) {
      if (!line.empty()) line += ",";
      line += (v < 0 ? "-" : " ") + std::to_string(v < 0 ? -v : v);
      work.walls.push_back(static_cast<int16_t>(v));
    }
    lines.push_back(line);
    x = x2, y = y2, --left;
  }
  WriteCrLf(work.folder + "/BENCH.M3D", lines);
  for (const char* name : {"HOUSE", "MAZE", "TOWER"}) {
    WriteCrLf(work.folder + "/" + name + ".M3D", {"3D Map File v1.2", " 0, 0,-10, 50, 20,-10"});
  }
  WriteCrLf(work.folder + "/quit.txt", {"key \\e", "hold 1", "key x"});
  WriteCrLf(work.folder + "/empty.txt", {});
  // The viewer session: the map from the command line, the tool window shown, the 3D button,
  // Up and Right (spinning and turning by a degree a frame), 10,000 frames, Q, then the end.
  WriteCrLf(
      work.folder + "/viewer.txt",
      {"move 600 400", "press right", "hold 12", "release right", "hold 12", "move 95 78",
       "press left", "hold 12", "release left", "hold 12", "scan 72", "scan 77",
       "hold " + std::to_string(kSessionFrames), "key Q", "hold 30", "key \\e", "hold 1", "key x"});
  return work;
}

// The program's state after start-up step 6, in the workspace folder: start values, the font
// from the source tree's resources, the 640 x 480 screen.
void StartProgram() {
  if (chdir(Work().folder.c_str()) != 0) std::abort();
  HeadlessReset();
  headless.maxPolls = std::numeric_limits<int64_t>::max();
  SetStartValues();
  programFolder = KORVANE_SOURCE_DIR "/resources";
  LoadFont();
  SetScreenMode(12);
}

uint8_t memsetScreen[kScreenWidth * kMode12Height];

void MemsetScreen(uint8_t colour) {
  uint8_t* screen = memsetScreen;
  benchmark::DoNotOptimize(screen);
  std::memset(screen, colour, sizeof memsetScreen);
  benchmark::ClobberMemory();
}

// The exit screen's drawing: the cleared screen and its eight texts. Beside it the first,
// heavy title alone (25 passes of the text) and a memset of the screen, as a yardstick.
void BM_ExitScreenText(benchmark::State& state) {
  StartProgram();
  MouseHide();
  RunSideBySide(state, {"heavy_title", "screen_memset"}, [](size_t pass) {
    if (pass == 0) {
      DrawExitScreen();
    } else if (pass == 1) {
      DrawText(kExitTitle, 29, 249, 20, 1, 1, 0);
    } else {
      MemsetScreen(0);
    }
    return true;
  });
  MouseShow();
}
BENCHMARK(BM_ExitScreenText)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A whole RedrawToolWindow of the start-up window (frame, every widget with its icon files
// read again, the file list), beside a memset of the screen as a yardstick.
void BM_RedrawToolWindow(benchmark::State& state) {
  StartProgram();
  FloodFill(10, 10, 7);
  DrawGrid(10, 10);
  SaveRect(5, 10, 105, 210, windowBackground);
  ReadFileList();
  ToolWindowConstruction(-1);
  RunSideBySide(state, {"screen_memset"}, [](size_t pass) {
    if (pass == 0) {
      RedrawToolWindow();
    } else {
      MemsetScreen(7);
    }
    return true;
  });
}
BENCHMARK(BM_RedrawToolWindow)->UseManualTime()->Unit(benchmark::kMicrosecond);

// LoadMap of a 500-wall file, beside its drawing alone (the canvas, the grid and every wall's
// markers and stroke from the same numbers) and a memset of the screen.
void BM_LoadMap500(benchmark::State& state) {
  StartProgram();
  errorHandlerArmed = true;
  const std::vector<int16_t>& numbers = Work().walls;
  RunSideBySide(state, {"drawing_only", "screen_memset"}, [&numbers](size_t pass) {
    if (pass == 0) {
      std::string name = "BENCH";
      LoadMap(name);
      return walls.nextWall == kMapWalls + 1;
    }
    if (pass == 1) {
      MouseHide();
      FillBox(0, 0, kScreenWidth, kMode12Height, 7);
      DrawGrid(10, 10);
      for (size_t i = 0; i + 5 < numbers.size(); i += 6) {
        const auto x1 = static_cast<int16_t>(numbers[i] + 320);
        const auto y1 = static_cast<int16_t>(numbers[i + 1] + 240);
        const auto x2 = static_cast<int16_t>(numbers[i + 3] + 320);
        const auto y2 = static_cast<int16_t>(numbers[i + 4] + 240);
        DrawVertexMarker(x1, y1);
        DrawVertexMarker(x2, y2);
        DrawWallStroke(StrokeOrder::kLoading, x1, y1, x2, y2);
      }
      MouseShow();
      return true;
    }
    MemsetScreen(7);
    return true;
  });
}
BENCHMARK(BM_LoadMap500)->UseManualTime()->Unit(benchmark::kMicrosecond);

// SaveMap of the 500-wall map, beside the same bytes written whole by plain calls: an exclusive
// temporary file, one write, fsync, close and the rename over the map.
void BM_SaveMap500(benchmark::State& state) {
  StartProgram();
  errorHandlerArmed = true;
  std::string name = "BENCH";
  LoadMap(name);
  std::ifstream in("BENCH.M3D", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Saved in a folder of their own, so that the file list of the start-up runs stays as it is.
  std::filesystem::create_directory("saves");
  RunSideBySide(state, {"plain_calls"}, [&bytes](size_t pass) {
    if (pass == 0) {
      std::string saved = "saves/SAVED";
      return SaveMap(saved);
    }
    const int fd = open("saves/.PLAIN.M3D.tmp", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    const bool written =
        fd >= 0 && write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    const bool synced = written && fsync(fd) == 0;
    return (fd >= 0 && close(fd) == 0) && synced &&
           rename("saves/.PLAIN.M3D.tmp", "saves/PLAIN.M3D") == 0;
  });
}
BENCHMARK(BM_SaveMap500)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Runs a program in folder (the workspace by default) with its output discarded; true when it
// ended with the expected status.
bool RunProcess(const std::vector<std::string>& args, int expected,
                const std::string& folder = Work().folder) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == expected;
}

// korvane-headless from spawn to exit with a script that quits at once (start-up, the first
// poll, Escape, the exit screen, one more poll, a key). Beside it: the same program ending at
// its first poll (an empty script and no polls to spare), the same program refusing its
// command line before start-up, and /bin/true.
void BM_StartupProcess(benchmark::State& state) {
  const std::string program = KORVANE_HEADLESS;
  RunSideBySide(state, {"first_poll", "usage_failure", "bin_true"}, [&program](size_t pass) {
    switch (pass) {
      case 0:
        return RunProcess({program, "--script", "quit.txt"}, 0);
      case 1:
        return RunProcess({program, "--script", "empty.txt", "--max-polls", "0"}, 3);
      case 2:
        return RunProcess({program}, 2);
      default:
        return RunProcess({"/bin/true"}, 0);
    }
  });
}
BENCHMARK(BM_StartupProcess)->UseManualTime()->Unit(benchmark::kMillisecond);

// The whole viewer session of a 500-wall map as a process, korvane-headless from spawn to exit,
// beside the plain C program of the same frames (the 12 frames after the 3D button's release
// with no key, then Up and Right, then the session's 10,000 frames and the one that reads Q).
void BM_ViewerSession(benchmark::State& state) {
  const std::string program = KORVANE_HEADLESS;
  const std::string frames = std::to_string(12 + 2 + kSessionFrames + 1);
  RunSideBySide(state, {"plain_c"}, [&program, &frames](size_t pass) {
    if (pass == 0) return RunProcess({program, "--script", "viewer.txt", "--", "ABCDEFGBENCH"}, 0);
    return RunProcess({KORVANE_VIEWER_REFERENCE, "BENCH.M3D", frames, "12"}, 0);
  });
  state.counters["walls"] = kMapWalls;
  state.counters["frames"] = kSessionFrames;
}
BENCHMARK(BM_ViewerSession)->UseManualTime()->Unit(benchmark::kMillisecond);

// A folder of 10,000 two-line maps beside the workspace, made once.
const std::string& ManyMapsFolder() {
  static const std::string folder = [] {
    const std::string path = Work().folder + "/many";
    std::filesystem::create_directory(path);
    for (int i = 0; i < 10000; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "/MAP%05d.M3D", i);
      WriteCrLf(path + name, {"3D Map File v1.2", " 0, 0,-10, 50, 20,-10"});
    }
    WriteCrLf(path + "/quit.txt", {"key \\e", "hold 1", "key x"});
    return path;
  }();
  return folder;
}

// The same quick session in a folder of 10,000 maps, whose listing is most of the start-up,
// beside a folder with no map at all.
void BM_StartupManyMaps(benchmark::State& state) {
  const std::string program = KORVANE_HEADLESS;
  const std::string& many = ManyMapsFolder();
  const std::string none = Work().folder + "/none";
  std::filesystem::create_directory(none);
  WriteCrLf(none + "/quit.txt", {"key \\e", "hold 1", "key x"});
  RunProcess({program, "--script", "quit.txt"}, 0, many);  // the folder's entries cached
  RunSideBySide(state, {"no_maps"}, [&program, &many, &none](size_t pass) {
    return RunProcess({program, "--script", "quit.txt"}, 0, pass == 0 ? many : none);
  });
}
BENCHMARK(BM_StartupManyMaps)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
