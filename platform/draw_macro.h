// The DRAW language: a text of pen moves, settings and fills run against the surface.
#pragma once
#include <cstdint>
#include <string_view>

constexpr int kMacroReferenceCount = 8;  // texts that the DRAW command X can run

// Texts that DRAW's "X n" runs (n = 1 .. kMacroReferenceCount); empty until set.
extern std::string_view macroReferences[kMacroReferenceCount + 1];

// Runs the text's commands in order from the pen. False when the text was malformed (failure 5
// raised); the commands before the fault have taken effect.
bool DrawMacro(std::string_view text);
