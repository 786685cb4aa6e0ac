// STUB
#include "viewer/viewer_loop.h"
void ResetViewerState(ViewerState&) {}
void AdvanceMotion(ViewerState&, const Scene&) {}
void ProjectVertex(Scene&, const ViewerState&, int16_t, int32_t, int32_t, int32_t, int32_t) {}
bool ApplyViewerKey(ViewerState&, std::string_view) { return false; }
bool RunFrame(Scene&, ViewerState&) { return false; }
