// Fuzzes the map file list: the input names the files of an emptied folder (pieces split at NUL
// bytes; a piece's first byte picks the letter case of ".m3d" and the file's size, the rest is
// the base name, '/' dropped), then ReadFileList lists and reads them back, and the list is drawn,
// scrolled and picked from.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shell/startup_and_main_loop.h"
#include "tests/fuzz/fuzz_support.h"
#include "widgets/text_box_and_list.h"
#include "widgets/tool_window.h"

namespace {

constexpr size_t kMaxFiles = 120;      // past the list's 100 entries
constexpr size_t kMaxBaseBytes = 200;  // with the suffix well inside a file name's 255 bytes

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// The entry a listed base name becomes: its first 8 columns, padded with blanks, in lower case
// with the first character in upper case, blanks trimmed from both ends.
std::string EntryFor(const std::string& base) {
  std::string column = base.substr(0, 8);
  column.resize(8, ' ');
  for (char& c : column) c = Lower(c);
  column[0] = Upper(column[0]);
  const size_t first = column.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return column.substr(first, column.find_last_not_of(' ') - first + 1);
}

bool HasControlByte(const std::string& text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 32; });
}

}  // namespace

const fuzz::Target fuzz::kTarget{"file_list", 12, ""};

void fuzz::RunInput(std::string_view input) {
  // The program's tool window and its list frame, text box 2.
  toolWindow = ToolWindow{5, 10, 100, 200, 1, 0};
  textBoxTable[2] = TextBox{10, 125, 89, 58, ""};
  fuzz::EmptyCurrentFolder();
  std::string_view rest = input;
  std::vector<std::string> names;
  bool clean = true;  // no name holds a control byte: every entry can be foretold
  while (!rest.empty() && names.size() < kMaxFiles) {
    const std::string_view piece = fuzz::TakePiece(rest, '\0');
    if (piece.empty()) continue;
    const uint8_t choice = static_cast<uint8_t>(piece[0]);
    std::string base;
    for (char c : piece.substr(1)) {
      if (c != '/' && base.size() < kMaxBaseBytes) base += c;
    }
    const std::string name =
        base + "." + ((choice & 1) ? "M" : "m") + "3" + ((choice & 2) ? "D" : "d");
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) continue;  // the same name twice
    const std::string content(choice >> 2, 'x');
    if (write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) {
      fuzz::Fail("cannot write a listed file");
    }
    close(fd);
    names.push_back(base);
    if (HasControlByte(base)) clean = false;
  }

  fileList = FileList{};
  fileList.listTop = 1;
  ReadFileList();

  const int count = fileList.listCount;
  fuzz::Check(count >= 0 && count <= kListCapacity, "listCount outside 0 .. 100");
  for (int a = 1; a <= kListCapacity; ++a) {
    const std::string& entry = fileList.listEntries[a];
    fuzz::Check(a <= count || entry.empty(), "an entry beyond listCount was written");
    fuzz::Check(entry.size() <= 8, "an entry longer than 8 characters");
    fuzz::Check(entry.empty() || (entry.front() != ' ' && entry.back() != ' '),
                "an entry with a blank at an end");
    fuzz::Check(entry != "Korv$$", "the temporary map was listed");
  }
  if (clean) {
    // Every file with a base name is listed once, the temporary map left out, then the two
    // summary lines.
    std::vector<std::string> expected;
    for (const std::string& base : names) {
      if (base.empty()) continue;
      const std::string entry = EntryFor(base);
      if (entry != "Korv$$") expected.push_back(entry);
    }
    const int want = static_cast<int>(std::min<size_t>(expected.size() + 2, kListCapacity));
    fuzz::Check(count == want, "listCount differs from the files listed plus two");
    if (expected.size() + 2 <= static_cast<size_t>(kListCapacity)) {
      std::vector<std::string> got(fileList.listEntries + 1, fileList.listEntries + count - 1);
      std::sort(got.begin(), got.end());
      std::sort(expected.begin(), expected.end());
      fuzz::Check(got == expected, "the list's entries differ from the folder's files");
    }
  }

  FillBox(0, 0, kScreenWidth, kMode12Height, 7);
  DrawFileList();
  for (int step = 0; step < count; ++step) ScrollListDown();
  fuzz::Check(fileList.listTop >= 1, "listTop below 1");
  fuzz::Check(count < 4 || fileList.listTop + 3 <= count, "rows shown past the list's end");
  // Inside the frame only, as the main loop calls it: rows 126 .. 182 of the screen.
  for (int16_t y = 126; y < 183; y += 7) PickListEntry(y);
  ScrollListUp();
  DrawFileList();
  fuzz::CheckNothingOffScreen();
}
