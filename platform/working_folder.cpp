// The program's working folder: moving into the folder of a file named on the command line.
#include "platform/working_folder.h"

#include <sys/stat.h>
#include <unistd.h>

bool EnterFolderOfFile(const std::string& path) {
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return true;  // already in its folder
  const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
  return chdir(folder.c_str()) == 0;
}
