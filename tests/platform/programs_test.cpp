// External programs: the editor's choice and how a window program reaches a terminal editor.
#include "platform/programs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
