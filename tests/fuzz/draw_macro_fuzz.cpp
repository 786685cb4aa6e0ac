// Fuzzes the DRAW macro language: the input is the text run by DrawMacro on a blank mode 12
// screen. The texts that X may run are the program's own kind (settings texts, one nesting), not
// input: no outside file can set them.
#include "tests/fuzz/fuzz_support.h"

const fuzz::Target fuzz::kTarget{"draw_macro", 12, ""};

void fuzz::RunInput(std::string_view input) {
  // The texts that X may run.
  macroReferences[1] = "S8 C0";
  macroReferences[2] = "C15";
  macroReferences[3] = "X1 BR2";

  ClearScreen();
  surface.macroScale = 4;
  surface.macroColour = 15;
  surface.macroAngle = 0;
  SetPen(320, 240);
  // Straight over the fuzzer's own buffer, which ends exactly at the text's end.
  DrawMacro(input);
  fuzz::Check(surface.mode == 12 && surface.activePage == 0, "DrawMacro changed the mode or page");
  fuzz::Check(surface.macroScale >= 1 && surface.macroScale <= 255, "DRAW scale outside 1 .. 255");
  fuzz::Check(surface.macroColour >= 0 && surface.macroColour <= 15, "DRAW colour outside 0 .. 15");
  fuzz::Check(surface.macroAngle >= -360 && surface.macroAngle <= 360,
              "DRAW angle outside -360 .. 360");
  fuzz::CheckNothingOffScreen();
  // A second run from where the first left the pen and the macro state.
  DrawMacro(input);
  fuzz::CheckNothingOffScreen();
}
