// The text boxes with the file-name editor, and the list of the map files of the current
// directory: its listing, reading, drawing, scrolling and picking.
#include "widgets/text_box_and_list.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/files.h"
#include "platform/fixed_names.h"
#include "platform/graphics_surface.h"
#include "platform/letters.h"
#include "platform/palette.h"
#include "platform/pointer_and_system.h"
#include "widgets/tool_window.h"
#include "widgets/vector_font.h"

TextBox textBoxTable[kTextBoxCapacity + 1];
int16_t nextTextBox = 1;
FileList fileList{{}, 0, 1};

void CreateTextBox(int16_t x, int16_t y, int16_t width, int16_t height) {
  if (nextTextBox < 1 || nextTextBox > kTextBoxCapacity) return;  // table full: not created
  const bool building = toolWindow.building == 1;
  if (building) {
    x = static_cast<int16_t>(x + toolWindow.x);
    y = static_cast<int16_t>(y + toolWindow.y);
  }
  TextBox& box = textBoxTable[nextTextBox];
  box.x = x;
  box.y = y;
  box.width = width;
  box.height = height;
  if (building) RegisterWidget('T', nextTextBox);
  nextTextBox++;
}

void EditTextBox(int16_t i) {
  if (i < 1 || i > kTextBoxCapacity) return;
  TextBox& box = textBoxTable[i];
  const int16_t x = box.x, y = box.y;
  const int16_t textX = static_cast<int16_t>(x + 4), baseline = static_cast<int16_t>(y + 15);
  const int16_t caretTop = static_cast<int16_t>(y + 4);

  // The suffix goes by position: the last four characters, wherever ".M3D" stood.
  std::string text = currentFileName;
  if (text.find(".M3D") != std::string::npos) text.erase(text.size() - 4);

  MouseHide();
  DrawText(text, textX, baseline, 8, kBlack, 0, 0);
  MouseShow();

  int16_t phase = 1, counter = 1;
  bool redraw = true;
  int16_t caretX = 0;
  std::string key;
  // The caret blinks by turns of this loop (1000 a phase), not by the clock.
  do {
    const float w = TextWidth(text) * 2;
    // A name far too long for the box (a long command line) puts the caret beyond 16 bits: it is
    // held at the limit, off the screen, instead of wrapping back into the box.
    caretX = static_cast<int16_t>(std::clamp<double>(std::nearbyint(x + w + 3), -32768, 32767));
    if (redraw) {
      MouseHide();
      DrawLine(caretX, baseline, caretX, caretTop, phase == 1 ? kBlack : kWhite);
      redraw = false;
      MouseShow();
    }
    counter++;
    if (counter > 1000) {
      redraw = true;
      phase = static_cast<int16_t>(-phase);
      counter = 1;
    }
    key = ReadKey();
    if (key == "\b" && !text.empty()) {
      MouseHide();
      DrawLine(caretX, baseline, caretX, caretTop, kWhite);
      DrawText(text, textX, baseline, 8, kWhite, 0, 0);
      text.pop_back();
      DrawText(text, textX, baseline, 8, kBlack, 0, 0);
      MouseShow();
    }
    const unsigned char first = key.empty() ? 0 : static_cast<unsigned char>(key[0]);
    if (first >= 32 && first <= 122) {
      const float a = TextWidth(text + key) * 2;
      const float b = TextWidth(key);
      if (a + b < box.width) {
        text += key;
        MouseHide();
        DrawLine(caretX, baseline, caretX, caretTop, kWhite);
        DrawText(text, textX, baseline, 8, kBlack, 0, 0);
        MouseShow();
      }
    }
  } while (key != "\r" && key != "\x1b");

  // Drawn with the cursor shown: the back end composes the cursor over the picture, so the
  // screen is the same either way.
  DrawLine(caretX, baseline, caretX, caretTop, kWhite);
  DrawText(text, textX, baseline, 8, kBlack, 0, 0);
  currentFileName = text;
  box.text = text;
}

static std::string ListedEntry(int32_t a) {
  return a >= 1 && a <= kListCapacity ? fileList.listEntries[a] : std::string();
}

void PickListEntry(int16_t pointerY) {
  // The divisor is 15, though the rows are 13 pixels apart.
  int32_t row = static_cast<int32_t>(std::nearbyint((pointerY - toolWindow.y - 125) / 15.0));
  const int16_t nameX = static_cast<int16_t>(toolWindow.x + 10);
  const int16_t nameY = static_cast<int16_t>(toolWindow.y + 45);
  MouseHide();
  DrawText(currentFileName, nameX, nameY, 8, kWhite, 0, 0);
  if (row < 0) row = 0;
  currentFileName = ListedEntry(row + fileList.listTop);
  DrawText(currentFileName, nameX, nameY, 8, kBlack, 0, 0);
  MouseShow();
  WaitButtonsReleased();
}

void ScrollListUp() {
  if (fileList.listTop > 1) {
    fileList.listTop--;
    DrawFileList();
  }
}

void ScrollListDown() {
  // The two summary entries at the end never scroll into view.
  if (fileList.listTop + 5 < fileList.listCount) {
    fileList.listTop++;
    DrawFileList();
  }
}

void DrawFileList() {
  const TextBox& frame = textBoxTable[kFileListBox];
  FillBox(frame.x + 2, frame.y + 2, frame.x + frame.width, frame.y + frame.height, kWhite);
  MouseHide();
  if (fileList.listTop + 3 > fileList.listCount) fileList.listTop = fileList.listCount - 3;
  if (fileList.listTop < 1) fileList.listTop = 1;
  for (int32_t a = fileList.listTop; a <= fileList.listTop + 3; a++) {
    DrawText(ListedEntry(a), toolWindow.x + 8, toolWindow.y + 130 + 13 * (a - fileList.listTop), 8,
             kBlack, 0, 0);
  }
  MouseShow();
}

// One listing line as a list entry: lower case with a capital first letter, its first 8
// characters, trimmed. The temporary map is left out; lines beyond entry 100 are dropped.
static void StoreListingLine(const std::string& line) {
  std::string entry = LowerLetters(line);
  if (!entry.empty()) entry[0] = UpperLetter(entry[0]);
  entry = entry.substr(0, 8);
  const size_t begin = entry.find_first_not_of(' ');
  entry = begin == std::string::npos ? ""
                                     : entry.substr(begin, entry.find_last_not_of(' ') - begin + 1);
  if (entry != kTemporaryMapEntry && fileList.listCount < kListCapacity) {
    fileList.listCount++;
    fileList.listEntries[fileList.listCount] = entry;
  }
}

void ReadFileList() {
  // The entries come from the listing as it is written, not from reading the file back: another
  // start-up in the same folder may be replacing the file at that moment.
  const std::vector<std::string> lines = DirectoryListing();
  fileList.listCount = 0;
  WriteDirectoryListing(lines);
  for (size_t k = 5; k < lines.size(); k++) StoreListingLine(lines[k]);
}
