// What every fuzz target shares: its own emptied working folder, the armed error handler, the
// headless back end in a known state, the fuzzer's entry points (fuzz_entry.cpp), which write
// each input to the target's file and run its reader, and the checks on the surface after each
// input.
#pragma once
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "editor/map_file.h"
#include "platform/graphics_surface.h"
#include "platform/headless/display_headless.h"
#include "platform/pointer_and_system.h"
#include "platform/text_file.h"

namespace fuzz {

// A target: its name (for its working folder), the screen mode it runs in, and the file each
// input is written to before RunInput ("" for a target that makes its own files of the input).
struct Target {
  const char* name;
  int16_t mode;
  const char* inputFile;
};
// Each target defines the two: its description, and what it does with one input.
extern const Target kTarget;
void RunInput(std::string_view input);

inline std::string& WorkFolder() {
  static std::string folder;
  return folder;
}

// Removes every plain file of the current folder (the targets create no subfolders).
inline void EmptyCurrentFolder() {
  DIR* dir = opendir(".");
  if (dir == nullptr) return;
  while (const dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    unlink(entry->d_name);
  }
  closedir(dir);
}

inline void RemoveWorkFolder() {
  if (WorkFolder().empty() || chdir(WorkFolder().c_str()) != 0) return;
  EmptyCurrentFolder();
  if (chdir("/") == 0) rmdir(WorkFolder().c_str());
}

// The headless back end as it starts, with its clock standing still: the log records' date and
// time would take other branches at other times of day, and the fuzzer would keep other inputs.
inline void ResetHarness() {
  HeadlessReset();
  headless.clockFixed = true;
}

// A fresh folder under TMPDIR for the whole fuzz process, removed when it ends normally (a crash
// leaves it for a look). The error handler is armed so that a failure is logged and the reader
// goes on, as it does once the program has loaded its first map.
inline void StartTarget(const char* name, int16_t mode) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                        "/korvane-fuzz-" + name + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) {
    std::perror("korvane fuzz: working folder");
    std::abort();
  }
  WorkFolder() = pattern;
  std::atexit(RemoveWorkFolder);
  errorHandlerArmed = true;
  ResetHarness();
  MouseReset();
  SetScreenMode(mode);
}

// ERROR.LOG gets a record per failure; dropped whenever it passes 4 MB so that a long run
// stays small.
inline void TrimErrorLog() {
  struct stat info;
  if (stat("ERROR.LOG", &info) == 0 && info.st_size > (4 << 20)) unlink("ERROR.LOG");
}

inline void WriteFile(const char* name, std::string_view bytes) {
  FILE* file = std::fopen(name, "wb");
  if (file == nullptr) {
    std::perror(name);
    std::abort();
  }
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "korvane fuzz: invariant broken: %s\n", what);
  std::abort();
}

inline void Check(bool holds, const char* what) {
  if (!holds) Fail(what);
}

// True when every byte of the page from row firstRow down to row 479 is colour 0.
inline bool PageBlankFrom(int page, int firstRow) {
  static const uint8_t zeros[kScreenWidth * kMode12Height] = {};
  const size_t start = static_cast<size_t>(firstRow) * kScreenWidth;
  return std::memcmp(surface.pixels[page] + start, zeros, sizeof zeros - start) == 0;
}

// In mode 12 only page 0 exists: page 1 must stay blank. In mode 9 the rows below 349 of both
// pages lie outside the screen and must stay blank too.
inline void CheckNothingOffScreen() {
  if (surface.mode == 12) {
    Check(PageBlankFrom(1, 0), "mode 12 drew on page 1");
  } else {
    Check(PageBlankFrom(0, kMode9Height), "mode 9 drew below row 349 of page 0");
    Check(PageBlankFrom(1, kMode9Height), "mode 9 drew below row 349 of page 1");
  }
  // A palette number fits four bits: no byte may have any of its upper four bits set.
  uint64_t high = 0;
  for (int page = 0; page < 2; ++page) {
    for (size_t i = 0; i < sizeof surface.pixels[page]; i += 8) {
      uint64_t word;
      std::memcpy(&word, surface.pixels[page] + i, 8);
      high |= word;
    }
  }
  Check((high & 0xF0F0F0F0F0F0F0F0ull) == 0, "a pixel holds a colour above 15");
}

// The next piece of data up to the separator byte (or to its end), which is consumed.
inline std::string_view TakePiece(std::string_view& data, char separator) {
  const size_t end = data.find(separator);
  const std::string_view piece = data.substr(0, end);
  data.remove_prefix(end == std::string_view::npos ? data.size() : end + 1);
  return piece;
}

}  // namespace fuzz
