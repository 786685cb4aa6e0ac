// The file system beyond sequential text files: the program's folder, names matched ignoring
// letter case, the safe replacement of a file, and the listing of a folder's map files.
#pragma once
#include <string>

// The folder holding the running executable; "." when it cannot be told.
std::string ExecutableFolder();
