// The viewer's frame loop: motion, eye, erase, projection, drawing and the key table.
#pragma once
#include <cstdint>
#include <string_view>

#include "viewer/scene.h"

struct ViewerState {
  int16_t drawPage, shownPage;        // exchanged at the start of every frame
  int16_t spinAngle, turnAngle;       // whole degrees 0 .. 359
  int16_t spinRate, turnRate;         // degrees added every frame
  int16_t speed;                      // along the model's rotated x axis, units per frame
  int16_t modelX, modelY, modelZ;     // the model's origin
  int16_t eyeX, eyeY, eyeZ;           // the eye
  int16_t eyeVelX, eyeVelY, eyeVelZ;  // the eye's velocity in direct mode
  bool chaseMode;                     // the eye eases toward the model
};

void ResetViewerState(ViewerState& state);
// A frame's motion: the angles turn, the model moves along its heading and the eye chases it
// or drifts.
void AdvanceMotion(ViewerState& state, const Scene& scene);
// Projects vertex v into scene.screenX/screenY with the frame's four trigonometric values.
void ProjectVertex(Scene& scene, const ViewerState& state, int16_t v, int32_t c1, int32_t s1,
                   int32_t c2, int32_t s2);
// Applies one key (already read); returns false when it quits the viewer.
bool ApplyViewerKey(ViewerState& state, std::string_view key);
// One whole frame, key read included; returns false when the user quit.
bool RunFrame(Scene& scene, ViewerState& state);
