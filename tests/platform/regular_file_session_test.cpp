// Whole sessions with a FIFO or a device at a name the program opens: a map, the temporary map,
// the log, the listing, the fonts, the cursor and the icons. None of them makes it wait: it
// records the failure and goes on, or, for a resource at start-up, ends with its message.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/session.h"

namespace {

// A map name typed into the file-name box, then the Load button.
std::string LoadByButton(const std::string& name) {
  return Click(54, 50) + "key " + name + "\\r\nhold 20\n" + Click(30, 77);
}
// Two walls drawn with the window hidden, then the 3D button, which saves the temporary map.
std::string ViewWalls() {
  return RightClick() + Click(200, 200) + Click(300, 200) + RightClick() + Click(82, 77);
}

struct Case {
  std::string name;    // made a FIFO, or a link when target is given
  std::string target;  // the device the link names
  std::string script;
  std::vector<std::string> arguments;
  int status;
  std::vector<int> codes;  // the records of ERROR.LOG, in order
  std::string err;         // a text standard error must hold
};

TEST(SpecialFileSession, NoFifoOrDeviceMakesTheProgramWait) {
  const std::string quit = kQuit;
  const std::vector<int> failedLoad = {75, 52, 52, 52};  // the open, the header, a number, the end
  auto resource = [&quit](const std::string& name) {
    return Case{name, "", quit, {}, 1, {}, "korvane: Path/File access error: " + name + "\n"};
  };
  const Case cases[] = {
      {"PIPE.M3D", "", quit, {"1234567PIPE"}, 0, failedLoad, ""},
      {"PIPE.M3D", "", LoadByButton("PIPE") + quit, {}, 0, failedLoad, ""},
      {"ZERO.M3D", "/dev/zero", quit, {"1234567ZERO"}, 0, failedLoad, ""},
      {"RAND.M3D", "/dev/urandom", LoadByButton("RAND") + quit, {}, 0, failedLoad, ""},
      // The save is refused before anything is written, so the view does not start.
      {"KORV$$.M3D", "", ViewWalls() + quit, {}, 0, {75, 52, 52, 52}, ""},
      // The log cannot take the record, which goes to standard error whole.
      {"ERROR.LOG", "", quit, {"1234567NOTHERE"}, 0, {}, "Error No.  53 Occured."},
      // The list is then taken from the listing itself, as in a folder that cannot be written.
      {"FILES.$$$", "", quit, {}, 0, {}, ""},
      resource("FONT14.FON"),
      resource("FONT.WTH"),
      resource("PRECISE.CUR"),
      resource("X.BGF"),
      resource("CLOSE.BGF"),
      resource("UPAR.BGF"),
      resource("DNAR.BGF"),
      resource("3D.BGF"),
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + (c.target.empty() ? " (FIFO)" : " -> " + c.target));
    const std::string folder = MakeTempFolder();
    const std::string path = folder + "/" + c.name;
    ASSERT_EQ(
        c.target.empty() ? mkfifo(path.c_str(), 0666) : symlink(c.target.c_str(), path.c_str()), 0);
    // A guard, not a measure: a session that waited on its FIFO would be killed here.
    const SessionResult result = RunSession(folder, c.script, {}, c.arguments, 30);
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_EQ(RecordCodes(c.name == "ERROR.LOG" ? "" : ReadFile(folder + "/ERROR.LOG")), c.codes);
    EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
    struct stat info;
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(c.target.empty() ? S_ISFIFO(info.st_mode) : S_ISLNK(info.st_mode));
    RemoveFolder(folder);
  }
}

}  // namespace
