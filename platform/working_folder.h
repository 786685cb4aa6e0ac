// The program's working folder: moving into the folder of a file named on the command line.
#pragma once
#include <string>

// For a path naming an existing regular file (or a link to one): makes the file's folder the
// current folder and gives true. False, with nothing changed, for anything else.
bool EnterFolderOfFile(const std::string& path);
