// Fuzzes the reading of links: the first byte chooses whether the rest is a link's fragment as
// it stands (even) or the DEFLATE data of its walls (odd), so that the inflater and the unpacking
// are reached directly too. Whatever it holds, a map read must be a map file of at most 500
// walls under a name the tool window takes, and nothing may be read past the bounds.
#include <string>

#include "editor/base64.h"
#include "editor/map_link.h"
#include "tests/fuzz/fuzz_support.h"

const fuzz::Target fuzz::kTarget{"map_link", 12, ""};

void fuzz::RunInput(std::string_view input) {
  if (input.empty()) return;
  const std::string rest(input.substr(1));
  const std::string fragment = (input[0] & 1) == 0 ? rest : "map=F&walls=" + Base64UrlText(rest);
  const LinkedMap read = ReadMapLink(fragment);
  if (!read.ok) {
    fuzz::Check(!read.problem.empty(), "a refused link without a reason");
    return;
  }
  fuzz::Check(!read.name.empty() && read.name.size() <= kLinkNameLength, "a name of bad length");
  fuzz::Check(read.text.rfind("3D Map File v1.2\r\n", 0) == 0, "a map without its header");
  size_t lines = 0;
  for (char c : read.text) lines += c == '\n';
  fuzz::Check(lines >= 1 && lines <= 501, "more than 500 walls");
  // Each wall line is six numbers of at most six characters and five commas, then CR LF.
  fuzz::Check(read.text.size() <= 18 + 500 * (6 * 6 + 5 + 2), "a map longer than 500 walls");
}
