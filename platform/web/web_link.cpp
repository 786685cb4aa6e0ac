// The page's links: the current map as a link's fragment for "Share link", and the map a
// fragment carries when the page is opened with one. The same encoder as korvane-export's.
#include <emscripten.h>

#include <string>

#include "editor/map_link.h"
#include "shell/startup_and_main_loop.h"

namespace {

std::string answer;     // kept for the page between two calls
std::string linkInput;  // the fragment the page hands over

}  // namespace

// "#map=NAME&walls=DATA" for the wall list as the canvas shows it, under the current map's name
// ("MAP" before it has one); the page puts its own address in front.
extern "C" EMSCRIPTEN_KEEPALIVE const char* korvane_share_fragment() {
  answer = MapLink("", currentFileName);
  return answer.c_str();
}

// Room for a fragment of size bytes with its NUL, for the page to write into.
extern "C" EMSCRIPTEN_KEEPALIVE char* korvane_link_buffer(int size) {
  linkInput.assign(size > 0 ? size_t(size) : 1, '\0');
  return linkInput.data();
}

// "1\nNAME\nFILE TEXT" for the map the fragment in the buffer carries, or "0\nPROBLEM";
// changes nothing.
extern "C" EMSCRIPTEN_KEEPALIVE const char* korvane_read_link() {
  const LinkedMap read = ReadMapLink(linkInput.c_str());
  answer = read.ok ? "1\n" + read.name + "\n" + read.text : "0\n" + read.problem;
  return answer.c_str();
}
