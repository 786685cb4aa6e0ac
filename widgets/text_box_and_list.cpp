// STUB
#include "widgets/text_box_and_list.h"
TextBox textBoxTable[kTextBoxCapacity + 1];
int16_t nextTextBox = 1;
FileList fileList;
void CreateTextBox(int16_t, int16_t, int16_t, int16_t) {}
void EditTextBox(int16_t) {}
void WriteDirectoryListing() {}
void ReadFileList() {}
void DrawFileList() {}
void PickListEntry(int16_t) {}
void ScrollListUp() {}
void ScrollListDown() {}
