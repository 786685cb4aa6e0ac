// External programs: the editor's choice and how a window program reaches a terminal editor.
#include "platform/programs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/session.h"

using Words = std::vector<std::string>;

// The words run for the E key on ROOM.M3D: the editor as a terminal would run it, then how the
// window shows it from where it was started.
TEST(WindowProgramWords, TerminalTerminalWindowAndEditors) {
  struct Case {
    bool terminal, terminalWindow;
    const char* visual;  // "" unset
    const char* editor;
    Words expected;  // empty: nothing can be started (failure 53)
  } cases[] = {
      // With a terminal the editor runs there, whatever else there is.
      {true, true, "vim", "nano", {"vim", "ROOM.M3D"}},
      {true, false, "", "nano", {"nano", "ROOM.M3D"}},
      {true, false, "", "", {"vi", "ROOM.M3D"}},
      {true, true, "gedit --wait", "", {"gedit", "--wait", "ROOM.M3D"}},
      // Without one, in a terminal window where there is one: the same editor.
      {false, true, "", "nano", {"x-terminal-emulator", "-e", "nano", "ROOM.M3D"}},
      {false, true, "vim", "nano", {"x-terminal-emulator", "-e", "vim", "ROOM.M3D"}},
      {false, true, "", "", {"x-terminal-emulator", "-e", "vi", "ROOM.M3D"}},
      {false, true, "  ", " ", {"x-terminal-emulator", "-e", "vi", "ROOM.M3D"}},
      // No terminal window: only $VISUAL, taken for an editor with a window of its own.
      {false, false, "gedit", "nano", {"gedit", "ROOM.M3D"}},
      {false, false, "code --wait", "", {"code", "--wait", "ROOM.M3D"}},
      {false, false, "", "nano", {}},
      {false, false, "", "", {}},
      {false, false, "   ", "nano", {}},
  };
  for (const Case& c : cases) {
    Words words = ProgramWords(TextEditorChoice(c.visual, c.editor, false), "ROOM.M3D");
    ProgramSurroundings around{c.terminal, c.terminalWindow, c.visual};
    EXPECT_EQ(WindowProgramWords(words, around), c.expected)
        << "terminal " << c.terminal << ", terminal window " << c.terminalWindow << ", VISUAL '"
        << c.visual << "', EDITOR '" << c.editor << "'";
  }
}

// Words that are not $VISUAL's are never run bare without a terminal, even when they begin
// like it; with no file the editor starts on nothing.
TEST(WindowProgramWords, OnlyVisualsOwnWordsRunWithoutATerminal) {
  ProgramSurroundings bare{false, false, "gedit --new-window"};
  EXPECT_EQ(WindowProgramWords({"gedit", "ROOM.M3D"}, bare), Words{});
  EXPECT_EQ(WindowProgramWords({"gedit", "--new-window"}, bare), (Words{"gedit", "--new-window"}));
  EXPECT_EQ(WindowProgramWords({}, bare), Words{});
  ProgramSurroundings window{false, true, ""};
  EXPECT_EQ(WindowProgramWords(ProgramWords("vi", ""), window),
            (Words{"x-terminal-emulator", "-e", "vi"}));
}

TEST(TextEditorChoice, VisualThenEditorThenTheSystemsThenVi) {
  EXPECT_EQ(TextEditorChoice("vim", "nano", true), "vim");
  EXPECT_EQ(TextEditorChoice(" ", "nano", true), "nano");
  EXPECT_EQ(TextEditorChoice("", "", true), "editor");
  EXPECT_EQ(TextEditorChoice("", "", false), "vi");
}

TEST(ProgramWords, NoArgumentAddsNoWord) {
  EXPECT_EQ(ProgramWords("vi", ""), Words{"vi"});
  EXPECT_EQ(ProgramWords("  gedit  --new-window ", ""), (Words{"gedit", "--new-window"}));
  EXPECT_EQ(ProgramWords("vi", "-x.M3D"), (Words{"vi", "-x.M3D"}));
}

// The PATH search from a folder of its own, which holds the program "tool" only when a case
// says so: an empty entry (at the start or between two others) is the current folder, every
// entry is tried in turn, and only a file that may be run counts.
class PathSearch : public ProgramTest {
 protected:
  void TearDown() override {
    if (saved_ != nullptr) {
      setenv("PATH", saved_->c_str(), 1);
    } else {
      unsetenv("PATH");
    }
    ProgramTest::TearDown();
  }
  std::unique_ptr<std::string> saved_ =
      std::getenv("PATH") ? std::make_unique<std::string>(std::getenv("PATH")) : nullptr;
};

TEST_F(PathSearch, EmptyAndLaterEntriesAndOnlyRunnableFiles) {
  for (const char* sub : {"plain", "runnable", "here"}) ASSERT_EQ(mkdir(sub, 0755), 0);
  ASSERT_TRUE(WriteFile("plain/tool", "#!/bin/sh\n"));
  ASSERT_EQ(chmod("plain/tool", 0644), 0);
  ASSERT_TRUE(WriteFile("runnable/tool", "#!/bin/sh\n"));
  ASSERT_EQ(chmod("runnable/tool", 0755), 0);
  ASSERT_TRUE(WriteFile("here/tool", "#!/bin/sh\n"));
  ASSERT_EQ(chmod("here/tool", 0755), 0);
  const std::string top = folder;
  struct Case {
    std::string path;
    const char* runIn;  // the current folder, under top
    bool found;
  };
  const Case cases[] = {
      {top + "/runnable", ".", true},
      {top + "/plain", ".", false},                                // there, but not to be run
      {top + "/plain:" + top + "/runnable", ".", true},            // the second entry
      {"/nonexistent:/also-not:" + top + "/runnable", ".", true},  // the third
      {top + "/plain:/nonexistent", ".", false},
      {":/nonexistent", "here", true},            // empty first entry: this folder
      {"/nonexistent::/also-not", "here", true},  // empty entry between two
      {":/nonexistent", "plain", false},          // this folder's tool may not run
      {":/nonexistent", ".", false},              // no tool in this folder
  };
  for (const Case& c : cases) {
    ASSERT_EQ(chdir((top + "/" + c.runIn).c_str()), 0);
    setenv("PATH", c.path.c_str(), 1);
    EXPECT_EQ(OnPath("tool"), c.found) << "PATH=" << c.path << " in " << c.runIn;
  }
  ASSERT_EQ(chdir(top.c_str()), 0);
}
