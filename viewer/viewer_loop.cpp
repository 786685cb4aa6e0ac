// The viewer's frame loop: motion, eye, erase, fixed-point projection, drawing and the keys.
#include "viewer/viewer_loop.h"

#include <string>

#include "platform/graphics_surface.h"
#include "platform/letters.h"
#include "platform/number_text.h"
#include "platform/palette.h"
#include "platform/pc_input.h"
#include "platform/pointer_and_system.h"

namespace {

// Runs the viewer one frame at a time: swaps the pages, moves the model and the eye, erases the
// draw page's old lines, projects the used vertices, draws the walls, then applies one key. Each
// page keeps its own line list, because the page about to be drawn still holds the picture from
// two frames ago. The scene's tables must be built and the state reset before the first frame.
constexpr int32_t kClamp = 32000;
constexpr int16_t kWallColour = kYellow;
constexpr int16_t kEraseColour = kBlack;

// Values that leave 16 bits are reduced to them (two's complement wrap, never a trap).
// The sum is clamped before it is stored, so a large step can never wrap past the limit.
int16_t AddClamped(int16_t position, int32_t step) {
  // The sum is formed in 32 bits: 31990 + 50 gives 32040 and is held at 32000.
  int32_t sum = position + step;
  if (sum > kClamp) sum = kClamp;
  if (sum < -kClamp) sum = -kClamp;
  return static_cast<int16_t>(sum);
}

int16_t StepAngle(int16_t angle, int16_t rate) {
  // Keeps the angle a valid table index for either sign of rate: 2 with rate -5 gives -3, then
  // 357.
  int32_t result = (angle + rate) % 360;  // takes the sign of the dividend
  if (result < 0) result += 360;
  return static_cast<int16_t>(result);
}

// Cosine and sine of the spin angle, then of the turn angle, scaled by 1024; LookUpTrig fills them
// by position.
struct FrameTrig {
  int32_t c1, s1, c2, s2;
};

void UpdateAngles(ViewerState& state) {
  state.spinAngle = StepAngle(state.spinAngle, state.spinRate);
  state.turnAngle = StepAngle(state.turnAngle, state.turnRate);
}

FrameTrig LookUpTrig(const Scene& scene, const ViewerState& state) {
  return {scene.cosTable[state.spinAngle], scene.sinTable[state.spinAngle],
          scene.cosTable[state.turnAngle], scene.sinTable[state.turnAngle]};
}

// Products of a table value (|t| <= 1024) and a 16-bit value fit easily in 32 bits.
void MoveModelAndEye(ViewerState& state, const FrameTrig& t) {
  // Splits the speed in the order ProjectVertex rotates, so the model travels along its own x
  // axis. Speed 100 at spin 60 and turn 0 gives h = 50, dy = 86, dx = 50, dz = 0.
  const int16_t h = Wrap16(t.c1 * state.speed / 1024);
  const int16_t dy = Wrap16(t.s1 * state.speed / 1024);
  const int16_t dx = Wrap16(t.c2 * h / 1024);
  const int16_t dz = Wrap16(t.s2 * h / 1024);
  state.modelX = AddClamped(state.modelX, dx);
  state.modelY = AddClamped(state.modelY, dy);
  state.modelZ = AddClamped(state.modelZ, dz);

  // The eye closes a quarter of the remaining gap to the position just updated, aiming 200 beyond
  // the model in z. A gap of 100 closes by 25, then 18; truncation stops it once the gap is under
  // 4. The eye's velocities are kept but not applied here.
  if (state.chaseMode) {
    state.eyeX = Wrap16(state.eyeX + (state.modelX - state.eyeX) / 4);
    state.eyeY = Wrap16(state.eyeY + (state.modelY - state.eyeY) / 4);
    state.eyeZ = Wrap16(state.eyeZ + (state.modelZ - state.eyeZ + 200) / 4);
  } else {
    state.eyeZ = AddClamped(state.eyeZ, state.eyeVelZ);
    state.eyeX = AddClamped(state.eyeX, state.eyeVelX);
    state.eyeY = AddClamped(state.eyeY, state.eyeVelY);
  }
}

void EraseLines(const Scene& scene, int16_t page) {
  const LineList& list = scene.lineList[page];
  // Uses the recorded lines, since screenX and screenY hold the other page's projection by now. It
  // must run before DrawWalls overwrites the list.
  for (int i = 0; i < scene.lineCount[page]; ++i) {
    DrawLine(list.x1[i], list.y1[i], list.x2[i], list.y2[i], kEraseColour);
  }
}

void DrawWalls(Scene& scene, int16_t page) {
  LineList& list = scene.lineList[page];
  int k = 0;
  for (int w = 1; w < scene.wallCount; ++w) {
    const int16_t a = scene.firstEnd[w];
    const int16_t b = scene.secondEnd[w];
    // A wall with either end marked undrawable is left out whole; nothing is clipped.
    if (scene.screenX[a] == -1 || scene.screenX[b] == -1) continue;
    DrawLine(scene.screenX[b], scene.screenY[b], scene.screenX[a], scene.screenY[a], kWallColour);
    // Recorded with the same end order as drawn, so the erase repeats the identical call.
    list.x1[k] = scene.screenX[b];
    list.y1[k] = scene.screenY[b];
    list.x2[k] = scene.screenX[a];
    list.y2[k] = scene.screenY[a];
    ++k;
  }
  scene.lineCount[page] = static_cast<int16_t>(k);
}

}  // namespace

void ResetViewerState(ViewerState& state) {
  state = ViewerState{};
  // RunFrame swaps before drawing, so the first frame is drawn on page 0.
  state.drawPage = 1;
  state.shownPage = 0;
  state.modelZ = -260;
  state.eyeZ = 100;
  state.chaseMode = false;
}

void AdvanceMotion(ViewerState& state, const Scene& scene) {
  // Angles go first: the move then follows the new heading.
  UpdateAngles(state);
  MoveModelAndEye(state, LookUpTrig(scene, state));
}

void ProjectVertex(Scene& scene, const ViewerState& state, int16_t v, int32_t c1, int32_t s1,
                   int32_t c2, int32_t s2) {
  const int32_t x = scene.vertexX[v];
  const int32_t y = scene.vertexY[v];
  const int32_t z = scene.vertexZ[v];
  // Every division truncates toward zero, in this order; the results differ from the plain
  // perspective formula by a pixel here and there, and the picture depends on exactly these.
  const int16_t rx = Wrap16((c1 * x - s1 * y) / 1024);
  // Spin mixes x and y, then turn mixes the result with z; only afterwards are the model's
  // position added and the eye's subtracted.
  const int32_t py = state.modelY + (c1 * y + s1 * x) / 1024 - state.eyeY;
  const int32_t px = state.modelX + (c2 * rx - s2 * z) / 1024 - state.eyeX;
  const int16_t pz = Wrap16(state.modelZ + (c2 * z + s2 * rx) / 1024 - state.eyeZ);
  const int16_t d = Wrap16(-pz);
  // The view faces negative z, so d is the distance ahead. This rejects points behind or too near,
  // and rules out a zero divisor below.
  if (d < 15) {
    scene.screenX[v] = -1;
    scene.screenY[v] = 0;
    return;
  }
  // This is 1330 * (1 - 250 / d), so the offsets scale by about 250 / d. With d = 500, f is 665
  // and px = 100 lands at column 370.
  const int16_t f = Wrap16(1330 * (-250 - pz) / d);
  // |px| and |py| reach about 2^17 and |f| about 2^14.3: these products need 64 bits.
  const int64_t sx = px + (-static_cast<int64_t>(px) * f) / 1330 + 320;
  // Rows are also squeezed to 8/10: py = 100 at d = 500 becomes 50, then 40, giving row 215.
  const int64_t sy = (8 * (py + (-static_cast<int64_t>(py) * f) / 1330)) / 10 + 175;
  scene.screenX[v] = Wrap16(sx);
  scene.screenY[v] = Wrap16(sy);
}

bool ApplyViewerKey(ViewerState& state, std::string_view key) {
  // No key still means another frame.
  if (key.empty()) return true;
  if (key.size() == 2 && key[0] == '\0') {
    // Extended keys keep their scan code as it is: NUL + 'h' is not NUL + 'H' (Up).
    switch (static_cast<unsigned char>(key[1])) {
      case kScanUp:
        state.spinRate = Wrap16(state.spinRate + 1);
        break;
      case kScanDown:
        state.spinRate = Wrap16(state.spinRate - 1);
        break;
      case kScanLeft:
        state.turnRate = Wrap16(state.turnRate - 1);
        break;
      case kScanRight:
        state.turnRate = Wrap16(state.turnRate + 1);
        break;
      default:
        break;
    }
    return true;
  }
  if (key.size() != 1) return true;
  switch (UpperLetter(key[0])) {
    case 'A':
      state.chaseMode = !state.chaseMode;
      break;
    case '-':
      // Each press changes a lasting velocity, so the drift continues until countered or zeroed by
      // 5.
      state.eyeVelZ = Wrap16(state.eyeVelZ + 2);
      break;
    case '+':
    case '=':
      state.eyeVelZ = Wrap16(state.eyeVelZ - 2);
      break;
    case '5':
      state.eyeVelX = state.eyeVelY = state.eyeVelZ = 0;
      break;
    case '4':
      state.eyeVelX = Wrap16(state.eyeVelX - 2);
      break;
    case '6':
      state.eyeVelX = Wrap16(state.eyeVelX + 2);
      break;
    case '8':
      state.eyeVelY = Wrap16(state.eyeVelY - 2);
      break;
    case '2':
      state.eyeVelY = Wrap16(state.eyeVelY + 2);
      break;
    case 'F':
      state.speed = Wrap16(state.speed + 5);
      break;
    case 'B':
      state.speed = Wrap16(state.speed - 5);
      break;
    case 'S':
      state.speed = 0;
      break;
    case 'C':
      // Stops the rotation but keeps the angles reached; V also returns them to 0 and halts the
      // model where it is.
      state.spinRate = state.turnRate = 0;
      break;
    case 'V':
      state.spinRate = state.turnRate = 0;
      state.spinAngle = state.turnAngle = 0;
      state.speed = 0;
      break;
    case 'Q':
    case 27:
      return false;
    default:
      break;
  }
  return true;
}

bool RunFrame(Scene& scene, ViewerState& state) {
  const int16_t page = state.shownPage;
  state.shownPage = state.drawPage;
  state.drawPage = page;
  SetPages(state.drawPage, state.shownPage);

  AdvanceMotion(state, scene);
  // Looked up again because AdvanceMotion has just changed the angles.
  const FrameTrig t = LookUpTrig(scene, state);
  EraseLines(scene, state.drawPage);
  // Walls refer only to these vertices, so a shared corner is projected once.
  for (int i = 0; i < scene.usedCount; ++i) {
    ProjectVertex(scene, state, scene.usedVertices[i], t.c1, t.s1, t.c2, t.s2);
  }
  DrawWalls(scene, state.drawPage);
  // The key takes effect from the next frame.
  return ApplyViewerKey(state, ReadKey());
}
