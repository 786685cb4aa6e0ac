// The help and version options, taken only as the whole command line.
#include "platform/program_options.h"

#include <gtest/gtest.h>

#include <vector>

TEST(ProgramOptions, OnlyTheOneArgumentIsAnOption) {
  struct Case {
    std::vector<const char*> words;  // after the program's name
    ProgramOption option;
  };
  const Case cases[] = {
      {{}, ProgramOption::kRun},
      {{"-h"}, ProgramOption::kHelp},
      {{"--help"}, ProgramOption::kHelp},
      {{"-V"}, ProgramOption::kVersion},
      {{"--version"}, ProgramOption::kVersion},
      {{"-v"}, ProgramOption::kRun},  // argument text, as any other word
      {{"-H"}, ProgramOption::kRun},
      {{"--he"}, ProgramOption::kRun},
      {{"-h", "house"}, ProgramOption::kRun},
      {{"ABCDEFG", "-V"}, ProgramOption::kRun},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv{"korvane"};
    argv.insert(argv.end(), c.words.begin(), c.words.end());
    EXPECT_EQ(OptionOf(int(argv.size()), argv.data()), c.option) << argv.size();
  }
}
