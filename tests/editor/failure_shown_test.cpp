// The failures the user is shown outside the picture: one message per load, save or program
// run, with its first failure's message; failures outside those one by one.
#include <gtest/gtest.h>

#include <string>

#include "editor/map_file.h"
#include "platform/failures.h"
#include "platform/headless/display_headless.h"
#include "platform/pointer_and_system.h"
#include "support/map_file_fixture.h"

namespace {

using FailureShownTest = MapFileTest;

TEST_F(FailureShownTest, ALoadOrSaveShowsItsFirstFailureOnce) {
  struct Case {
    const char* what;
    std::string name;
    bool save;
    int64_t diskFullAfter;  // -1: the disk has room
    const char* shown;
  };
  const Case cases[] = {
      // Four records (53, then three 52s that follow from it): the first one is the message.
      {"a missing map", "NOWHERE", false, -1, "could not load: File not found"},
      {"a full disk", "HOUSE", true, 10, "could not save: Disk full"},
      {"the 3D view's map", "KORV$$", true, 0, "could not save KORV$$.M3D for 3D: Disk full"},
      {"a map that loads", "KEPT", false, -1, ""},
  };
  SetWalls(kSample);
  std::string kept = "KEPT";
  ASSERT_TRUE(SaveMap(kept));
  for (const Case& c : cases) {
    headlessFailureShown.clear();
    diskFullAfterBytes = c.diskFullAfter < 0 ? -1 : bytesWritten + c.diskFullAfter;
    std::string name = c.name;
    if (c.save) {
      SaveMap(name);
    } else {
      LoadMap(name);
    }
    diskFullAfterBytes = -1;
    EXPECT_EQ(headlessFailureShown, c.shown) << c.what;
  }
}

TEST_F(FailureShownTest, AProgramThatCannotStartIsNamed) {
  EXPECT_FALSE(RunProgram("/nonexistent/editor", "HOUSE.M3D"));
  EXPECT_EQ(headlessFailureShown, "could not run /nonexistent/editor: File not found");
}

TEST_F(FailureShownTest, TasksWithinATaskAreOneAndFailuresOutsideAreShownAlone) {
  BeginTask();
  BeginTask();
  RaiseFailure(kPermissionDenied, "A.M3D");
  EndTask("inner");
  EXPECT_EQ(headlessFailureShown, "");  // the outer task is still running
  RaiseFailure(kDiskFull, "A.M3D");
  EndTask("could not do it");
  EXPECT_EQ(headlessFailureShown, "could not do it: Permission denied");

  RaiseFailure(kOverflow, "KORV$$.M3D");
  EXPECT_EQ(headlessFailureShown, "Overflow: KORV$$.M3D");
  RaiseFailure(kIllegalFunctionCall);
  EXPECT_EQ(headlessFailureShown, "Illegal function call");

  // A task without failures shows nothing, and the next task starts afresh.
  headlessFailureShown.clear();
  BeginTask();
  EndTask("quiet");
  EXPECT_EQ(headlessFailureShown, "");
  EXPECT_EQ(LoggedCodes(), (std::vector<int>{70, 61, 6, 5}));
}

}  // namespace
