// Whole sessions that draw, save and load maps through the headless harness, including saves
// that fail and must lose nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "support/session.h"

namespace {

// Types a name into the file-name box of the window at its start place and presses Save.
std::string SaveAs(const std::string& name) {
  return Click(54, 50) + "key " + name + "\\r\nhold 20\n" + Click(77, 107);
}

class MapSession : public SessionTest {
 protected:
  // Runs the harness as an unprivileged user when the tests run as root, since root writes
  // through read-only bits.
  int RunUnprivileged(const std::string& script, const std::string& options, std::string& err) {
    std::string scratch = MakeTempFolder();
    chmod(scratch.c_str(), 0755);
    WriteFile(scratch + "/script", script);
    std::string prefix, program = KORVANE_HEADLESS;
    if (geteuid() == 0) {
      EXPECT_EQ(chown(folder.c_str(), 65534, 65534), 0);
      prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
      program = ProgramForAnyUser();
    }
    std::string command = "cd '" + folder + "' && " + prefix + "'" + program + "' --script '" +
                          scratch + "/script' " + options + " >/dev/null 2>'" + scratch + "/err'";
    int status = std::system(command.c_str());
    err = ReadFile(scratch + "/err");
    RemoveFolder(scratch);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(MapSession, ADrawnTriangleIsSavedExactly) {
  std::string script = RightClick() + Click(200, 200) + Click(300, 200) + Click(250, 300) +
                       Click(203, 203) + RightClick() + SaveAs("TRI") + kQuit;
  SessionResult result = RunSession(folder, script, {"--trace", Path("trace")});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(ReadFile(Path("TRI.M3D")),
            "3D Map File v1.2\r\n"
            "-120,-40,-10,-120,-40,-10\r\n"
            "-120,-40,-10,-20,-40,-10\r\n"
            "-20,-40,-10,-70, 60,-10\r\n"
            "-70, 60,-10,-120,-40,-10\r\n");
  EXPECT_EQ(ReadFile(Path("trace")), "beep 300 0.1\n");
  EXPECT_FALSE(std::filesystem::exists(Path("ERROR.LOG"))) << ReadFile(Path("ERROR.LOG"));
}

TEST_F(MapSession, LoadingAMissingMapLogsFourRecords) {
  SessionResult result =
      RunSession(folder, kQuit, {"--clock", "2000-01-05 13:04:59.50"}, {"ABCDEFGnothere"});
  ASSERT_EQ(result.status, 0) << result.err;
  std::string record =
      "Korvane v1.2\r\nError No.  %d Occured.\r\nDate Was : 01-05-2000\r\n"
      "Time Was : 13:05:00\r\n-=-=-=-=-=-=-=-=-=-=-\r\n";
  std::string expected;
  for (const char* code : {"53", "52", "52", "52"}) {
    std::string one = record;
    one.replace(one.find("%d"), 2, code);
    expected += one;
  }
  EXPECT_EQ(ReadFile(Path("ERROR.LOG")), expected);
}

// The harness lets ERROR.LOG hold 250 bytes: two records and part of a third. The log keeps the
// two whole ones, and the records that no longer fit go to standard error whole.
TEST_F(MapSession, ALogThatFillsUpHoldsWholeRecordsOnly) {
  SessionResult result =
      RunSession(folder, kQuit, {"--clock", "2000-01-05 13:04:59.50", "--log-full-after", "250"},
                 {"ABCDEFGnothere"});
  ASSERT_EQ(result.status, 0) << result.err;
  auto record = [](const char* code) {
    return std::string("Korvane v1.2\r\nError No.  ") + code +
           " Occured.\r\nDate Was : 01-05-2000\r\nTime Was : 13:05:00\r\n"
           "-=-=-=-=-=-=-=-=-=-=-\r\n";
  };
  EXPECT_EQ(ReadFile(Path("ERROR.LOG")), record("53") + record("52"));
  EXPECT_EQ(result.err, record("52") + record("52"));
}

// A Save through the tool window: a saved map, then another Save over it.
TEST_F(MapSession, SavingAgainAfterTheFirstSaveStillSaves) {
  std::string script = RightClick() + Click(200, 200) + RightClick() + SaveAs("house") +
                       RightClick() + Click(300, 300) + RightClick() + Click(77, 107) + kQuit;
  SessionResult result = RunSession(folder, script);
  ASSERT_EQ(result.status, 0) << result.err;
  std::string map = ReadFile(Path("house.M3D"));
  EXPECT_NE(map.find("-20, 60,-10"), std::string::npos) << map;
}

TEST_F(MapSession, ASaveOverAReadOnlyMapLeavesItAsItWas) {
  const std::string old = "3D Map File v1.2\r\n 1, 2, 3, 4, 5, 6\r\n";
  WriteFile(Path("KEEP.M3D"), old);
  chmod(Path("KEEP.M3D").c_str(), 0444);
  std::string err;
  int status = RunUnprivileged(
      RightClick() + Click(200, 200) + RightClick() + SaveAs("KEEP") + kQuit, "", err);
  EXPECT_EQ(status, 0) << err;
  EXPECT_EQ(ReadFile(Path("KEEP.M3D")), old);
  EXPECT_NE(ReadFile(Path("ERROR.LOG")).find("Error No.  70 Occured."), std::string::npos);
}

TEST_F(MapSession, ASaveThatRunsOutOfRoomLeavesTheOldMapIntact) {
  std::string old = "3D Map File v1.2\r\n";
  for (int i = 0; i < 20; ++i) old += " 10, 20,-10, 30, 40,-10\r\n";
  WriteFile(Path("BIG.M3D"), old);
  std::string script = RightClick();
  for (int i = 0; i < 6; ++i) script += Click(100 + 40 * i, 100 + 20 * i);
  script += RightClick() + SaveAs("BIG") + kQuit;
  // A first start-up leaves the listing, which the second finds unchanged and does not write
  // again; the room then runs out in the middle of the map.
  ASSERT_EQ(RunSession(folder, kQuit).status, 0);
  SessionResult result = RunSession(folder, script, {"--disk-full-after", "80"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(ReadFile(Path("BIG.M3D")), old);
  EXPECT_NE(ReadFile(Path("ERROR.LOG")).find("Error No.  61 Occured."), std::string::npos);
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
  }
}

TEST_F(MapSession, InAReadOnlyFolderTheRecordsGoToStandardError) {
  chmod(folder.c_str(), 0555);
  std::string err;
  int status = RunUnprivileged(RightClick() + Click(200, 200) + RightClick() + SaveAs("RO") + kQuit,
                               "", err);
  if (geteuid() != 0) chmod(folder.c_str(), 0755);
  EXPECT_EQ(status, 0) << err;
  EXPECT_NE(err.find("Error No.  70 Occured."), std::string::npos) << err;
}

// A save through the tool window over an old map while the disk fails in one way or another:
// each failure is logged with its number, the old map stays whole and no temporary file is left;
// a write that only comes back short is carried on, and that save succeeds. The temporary file is
// unnamed while it is written ("/#" names it), or named where unnamed files are refused.
TEST_F(MapSession, SavesOnAFailingDiskKeepTheOldMap) {
  const std::string old = "3D Map File v1.2\r\n 1, 2, 3, 4, 5, 6\r\n";
  const std::string drawn =
      "3D Map File v1.2\r\n-120,-40,-10,-120,-40,-10\r\n-120,-40,-10,-20,-40,-10\r\n";
  struct Row {
    const char* fault;
    std::vector<int> logged, onStandardError;
  };
  const Row rows[] = {
      {"write:/#:ENOSPC:30", {61}, {}},  // full in the middle of the first wall
      {"write:/#:EIO:0", {57}, {}},
      {"short:/#::5", {}, {}},  // five bytes a write, no failure
      {"fsync:/#:EIO", {57}, {}},
      {"close:/#:EDQUOT", {61}, {}},
      {"tmpfile:/:EOPNOTSUPP;write:KEEP.M3D:ENOSPC:30", {61}, {}},
      {"tmpfile:/:EOPNOTSUPP;write:KEEP.M3D:EIO:0", {57}, {}},
      {"tmpfile:/:EOPNOTSUPP;short:KEEP.M3D::5", {}, {}},
      {"tmpfile:/:EOPNOTSUPP;fsync:KEEP.M3D:EIO", {57}, {}},
      {"tmpfile:/:EOPNOTSUPP;close:KEEP.M3D:EDQUOT", {61}, {}},
      {"rename:KEEP.M3D:EIO", {57}, {}},
      {"tmpfile:/:EOPNOTSUPP;rename:KEEP.M3D:EIO", {57}, {}},
      // The log cannot take the record either: it goes to standard error.
      {"rename:KEEP.M3D:EIO;write:ERROR.LOG:ENOSPC:0", {}, {57}},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fault);
    const std::string sub = Path("row" + std::to_string(++n));
    ASSERT_TRUE(std::filesystem::create_directory(sub));
    WriteFile(sub + "/KEEP.M3D", old);
    // A first start-up leaves the listing, which the faulty one then finds unchanged and does
    // not write again: the faults meet the map's save alone.
    ASSERT_EQ(RunSession(sub, kQuit).status, 0);
    const std::string script =
        RightClick() + Click(200, 200) + Click(300, 200) + RightClick() + SaveAs("KEEP") + kQuit;
    SessionResult result = RunSession(sub, script, {}, {}, 120, FaultEnvironment(row.fault));
    ASSERT_EQ(result.status, 0) << result.err;
    const bool failed = !row.logged.empty() || !row.onStandardError.empty();
    EXPECT_EQ(ReadFile(sub + "/KEEP.M3D"), failed ? old : drawn);
    EXPECT_EQ(LoggedCodes(sub + "/ERROR.LOG"), row.logged);
    EXPECT_EQ(RecordCodes(result.err), row.onStandardError) << result.err;
    for (const auto& entry : std::filesystem::directory_iterator(sub)) {
      EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    }
  }
}

// A map that cannot be read from the disk is not taken for an empty one: the read is logged as
// the device's failure and the reads after it find no file open.
TEST_F(MapSession, AMapThatCannotBeReadIsLoggedAsADeviceError) {
  WriteFile(Path("ROOM.M3D"), "3D Map File v1.2\r\n 0, 0,-10, 100, 0,-10\r\n");
  SessionResult result =
      RunWithFault("shot loaded\n" + std::string(kQuit), "read:ROOM.M3D:EIO", {}, {"ABCDEFGroom"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(LoggedCodes(Path("ERROR.LOG")), (std::vector<int>{57, 52, 52, 52}));
  EXPECT_EQ(Pixel(Shot("loaded"), 370, 240), 8);  // the grid, not the wall
}

}  // namespace
