// Whole sessions in a folder anyone may write, with a link planted at each of the program's own
// files: the listing, the log and the temporary map are never written through the link, and the
// program works on.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/session.h"

namespace {

constexpr uid_t kNobody = 65534;

// The session run as user (the test's own, or nobody when the test runs as root).
SessionResult RunAs(uid_t user, const std::string& folder, const std::string& script,
                    const std::vector<std::string>& arguments) {
  if (user == geteuid()) return RunSession(folder, script, {}, arguments, 60);
  const std::string program = ProgramForAnyUser();
  int out[2];
  if (pipe(out) != 0) return {-1, "", "no pipe"};
  const pid_t child = fork();
  if (child == 0) {
    close(out[0]);
    if (setgroups(0, nullptr) != 0 || setresgid(user, user, user) != 0 ||
        setresuid(user, user, user) != 0) {
      _exit(99);
    }
    const SessionResult result = RunSessionOf(program, folder, script, {}, arguments, 60);
    for (size_t at = 0; at < result.err.size();) {
      const ssize_t put = write(out[1], result.err.data() + at, result.err.size() - at);
      if (put <= 0) break;
      at += static_cast<size_t>(put);
    }
    _exit(result.status < 0 ? 98 : result.status);
  }
  close(out[1]);
  SessionResult result{-1, "", ""};
  char buffer[4096];
  for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;) {
    result.err.append(buffer, static_cast<size_t>(got));
  }
  close(out[0]);
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) {
    result.status = WEXITSTATUS(status);
  }
  return result;
}

bool IsLink(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}
bool IsRegular(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// For each of the three files, in a folder of mode 0777 and one of mode 1777, run by root and by
// an ordinary user, with the link planted by the other one and naming a file that exists or one
// that does not: the named file keeps its bytes and its mode, and a missing one is not created.
// A link the runner may replace (any in a folder without the sticky bit; in a sticky folder only
// root may replace another user's) is replaced by the program's own file; otherwise it stays, the
// list is kept in memory and a view that cannot save its temporary map is refused with 70. The
// log's records go to standard error while a link stands at its name.
TEST(OwnFilesSession, LinksPlantedAtTheProgramsOwnFilesAreNeverWrittenThrough) {
  const bool root = geteuid() == 0;
  std::vector<uid_t> runners = {geteuid()};
  if (root) runners.push_back(kNobody);
  // The missing map logs four records; the view saves and reads the temporary map.
  const std::string script = Click(320, 240) + Click(420, 240) + RightClick() + Click(82, 77) +
                             "hold 5\nkey q\nhold 5\n" + kQuit;
  const std::string drawn = "3D Map File v1.2\r\n 0, 0,-10, 0, 0,-10\r\n 0, 0,-10, 100, 0,-10\r\n";
  const std::string victims = MakeTempFolder();
  ASSERT_EQ(chmod(victims.c_str(), 0777), 0);  // a link followed could create a file here
  for (const char* own : {"FILES.$$$", "ERROR.LOG", "KORV$$.M3D"}) {
    for (const mode_t folderMode : {mode_t{0777}, mode_t{01777}}) {
      for (const uid_t runner : runners) {
        for (const bool dangling : {false, true}) {
          const uid_t planter = !root ? geteuid() : runner == 0 ? kNobody : 0;
          SCOPED_TRACE(std::string(own) + " in a folder of mode " +
                       (folderMode == 0777 ? "0777" : "1777") + " run by " +
                       (runner == 0 ? "root" : "uid " + std::to_string(runner)) + ", link by " +
                       (planter == 0 ? "root" : "uid " + std::to_string(planter)) +
                       (dangling ? " to a missing file" : " to an existing file"));
          const std::string folder = MakeTempFolder();
          ASSERT_EQ(chmod(folder.c_str(), folderMode), 0);
          const std::string victim = victims + "/victim";
          std::remove(victim.c_str());
          if (!dangling) {
            ASSERT_TRUE(WriteFile(victim, "precious\n"));
            ASSERT_EQ(chmod(victim.c_str(), 0666), 0);
          }
          const std::string link = folder + "/" + own;
          ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
          if (root) {
            ASSERT_EQ(lchown(link.c_str(), planter, planter), 0);
          }
          const SessionResult result = RunAs(runner, folder, script, {"1234567NOTHERE"});
          EXPECT_EQ(result.status, 0) << result.err;

          if (dangling) {
            EXPECT_NE(access(victim.c_str(), F_OK), 0) << "the link's missing file was created";
          } else {
            EXPECT_EQ(ReadFile(victim), "precious\n");
            struct stat info;
            ASSERT_EQ(stat(victim.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, 0666u);
          }
          const bool replaceable = folderMode == 0777 || runner == 0 || runner == planter;
          const std::string name = own;
          if (name == "ERROR.LOG") {
            EXPECT_TRUE(IsLink(link));
            EXPECT_EQ(RecordCodes(result.err), (std::vector<int>{53, 52, 52, 52})) << result.err;
          } else {
            EXPECT_EQ(IsRegular(link), replaceable);
            EXPECT_EQ(IsLink(link), !replaceable);
            std::vector<int> codes = {53, 52, 52, 52};
            if (name == "KORV$$.M3D" && !replaceable) codes.push_back(70);
            EXPECT_EQ(LoggedCodes(folder + "/ERROR.LOG"), codes);
          }
          if (name == "KORV$$.M3D" && replaceable) {
            EXPECT_EQ(ReadFile(link), drawn);
          }
          if (name == "FILES.$$$" && replaceable) {
            EXPECT_NE(ReadFile(link).find(" Directory of "), std::string::npos);
          }
          RemoveFolder(folder);
        }
      }
    }
  }
  RemoveFolder(victims);
}

}  // namespace
