// The text boxes (the file-name editor) and the list of map files in the current directory.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Defined by shell/startup_and_main_loop.cpp: the map name that Load, Save and the E key work
// with. The file-name box and the file list set it.
extern std::string currentFileName;

constexpr int kTextBoxCapacity = 20;
constexpr int kListCapacity = 100;

struct TextBox {
  int16_t x, y;           // top left, screen pixels
  int16_t width, height;  // the box spans x .. x + width and y .. y + height
  std::string text;       // box 1: the name being edited
};
extern TextBox textBoxTable[kTextBoxCapacity + 1];  // entries 1 .. 20
extern int16_t nextTextBox;

struct FileList {
  std::string listEntries[kListCapacity + 1];  // entries 1 .. 100
  int16_t listCount;                           // entries read, the two summary lines included
  int16_t listTop;                             // entry shown in the first row
};
extern FileList fileList;

void CreateTextBox(int16_t x, int16_t y, int16_t width, int16_t height);
void EditTextBox(int16_t i);
// Leaves the listing in FILES.$$$ and fills the file list with its entries.
void ReadFileList();
void DrawFileList();
void PickListEntry(int16_t pointerY);
void ScrollListUp();
void ScrollListDown();
