// STUB
#include "widgets/buttons.h"
ButtonEntry buttonTable[kButtonCapacity + 1];
int16_t nextButton = 1;
CheckBox checkBoxTable[kCheckBoxCapacity + 1];
int16_t nextCheckBox = 1;
std::string ButtonDefText(int16_t, int16_t, int16_t, int16_t, std::string_view, int16_t) { return ""; }
ButtonGeometry ParseButtonDef(std::string_view) { return {}; }
void CreateButton(int16_t, int16_t, int16_t, int16_t, int16_t, std::string_view) {}
void RedrawButton(int16_t) {}
void DrawButtonRaised(const ButtonGeometry&) {}
void DrawButtonPressed(const ButtonGeometry&) {}
void DrawButtonIcon(std::string_view, int16_t, int16_t) {}
int16_t HitTestButton(int16_t) { return 0; }
int16_t TrackButtonPress(int16_t) { return -1; }
void CreateCheckBox(int16_t, int16_t, int16_t, std::string_view) {}
void DrawCheckBox(int16_t) {}
void ClickCheckBoxes(const PointerSample&) {}
int16_t CheckBoxState(int16_t) { return -1; }
