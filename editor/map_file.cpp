// STUB
#include "editor/map_file.h"
bool errorHandlerArmed = false;
std::string MapFileName(std::string_view name) { return std::string(name); }
std::string ResolveMapPath(std::string_view name) { return std::string(name); }
void LoadMap(std::string&) {}
bool SaveMap(std::string&) { return true; }
void LogError(int16_t) {}
