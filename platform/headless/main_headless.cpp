// korvane-headless: runs the program with input from a script, for tests and screenshots.
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/headless/display_headless.h"
#include "platform/pointer_and_system.h"
#include "platform/program_options.h"
#include "platform/text_file.h"
#include "shell/startup_and_main_loop.h"

namespace {

// Turns the command line into settings of the headless back end, loads the script and hands
// control to ProgramEntry. main answers help and version first, then resets the back end before
// any option is stored. The script is parsed before the shots folder and the trace file are made,
// so a bad script leaves neither behind. Problems go through Usage or Fail, which do not return,
// so later steps can rely on the checks before them.
constexpr char kUsage[] =
    "usage: korvane-headless --script FILE [--shots DIR] [--trace FILE]\n"
    "         [--clock 'YYYY-MM-DD HH:MM:SS.CC'] [--no-mouse] [--max-polls N]\n"
    "         [--disk-full-after BYTES] [--log-full-after BYTES] [-- ARGUMENT...]\n";

// The --help text: the usage, then what each option and script line does.
constexpr char kHelp[] =
    "Runs Korvane without a window, with its input from a script, for tests and screenshots.\n"
    "  --script FILE            the script to run (required)\n"
    "  --shots DIR              folder for the shot pictures (default: the current folder)\n"
    "  --trace FILE             appends the beeps and the programs run to FILE\n"
    "  --clock 'YYYY-MM-DD HH:MM:SS.CC'  a fixed clock (default 2000-01-01 00:00:00.00)\n"
    "  --no-mouse               no pointer device answers\n"
    "  --max-polls N            polls allowed after the script has run out (default 1000000)\n"
    "  --disk-full-after BYTES  file writes fail as on a full disk after BYTES bytes\n"
    "  --log-full-after BYTES   ERROR.LOG fills up as on a full disk once it holds BYTES bytes\n"
    "  -- ARGUMENT...           the program's own argument text\n"
    "  -h, --help               print this text (as the only argument)\n"
    "  -V, --version            print the version (as the only argument)\n"
    "Script lines (blank lines and lines beginning with # are skipped):\n"
    "  move X Y                 the pointer moves to X, Y\n"
    "  press left|right         a button goes down\n"
    "  release left|right       a button goes up\n"
    "  key TEXT                 keys typed (\\e Escape, \\r Enter, \\b Backspace, \\\\, \\s "
    "blank)\n"
    "  scan N                   a key with scan code N and no character\n"
    "  hold N                   N polls pass\n"
    "  shot NAME                writes the screen to DIR/NAME.png\n"
    "Exit status: 0 ordinary end, 1 failure, 2 bad option or script line, 3 the script ran\n"
    "out and the program did not end.\n";

// For mistakes in the options themselves: the problem is followed by the usage text.
[[noreturn]] void Usage(const std::string& problem) {
  std::fprintf(stderr, "korvane-headless: %s\n%s", problem.c_str(), kUsage);
  HeadlessExit(2);
}

// For options that are well formed but name something that cannot be used, such as an unreadable
// script; the usage text would not help there.
[[noreturn]] void Fail(const std::string& problem) {
  std::fprintf(stderr, "korvane-headless: %s\n", problem.c_str());
  HeadlessExit(2);
}

// An empty text, a plus sign or trailing characters make this false. A minus is read by from_chars
// and then refused by the test for zero or more.
bool ParseCount(std::string_view text, int64_t& value) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && value >= 0;
}

// Two digits (or four for the year) at text[at], within low..high.
bool ClockField(std::string_view text, size_t at, size_t digits, int low, int high,
                int16_t& field) {
  int value = 0;
  if (at + digits > text.size()) return false;
  for (size_t i = at; i < at + digits; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  // Stored before the range check, so field can hold a refused value after false; main ends the
  // process in that case.
  field = int16_t(value);
  return value >= low && value <= high;
}

// "YYYY-MM-DD HH:MM:SS.CC"; the hundredths may be left out.
bool ParseClock(std::string_view text, ClockReading& clock) {
  clock.hundredths = 0;
  // 19 characters is the form without hundredths. With that length assured, the separators up to
  // text[16] can be read directly.
  if (text.size() < 19) return false;
  bool fields = ClockField(text, 0, 4, 0, 9999, clock.year) && text[4] == '-' &&
                ClockField(text, 5, 2, 1, 12, clock.month) && text[7] == '-' &&
                ClockField(text, 8, 2, 1, 31, clock.day) && text[10] == ' ' &&
                ClockField(text, 11, 2, 0, 23, clock.hour) && text[13] == ':' &&
                ClockField(text, 14, 2, 0, 59, clock.minute) && text[16] == ':' &&
                ClockField(text, 17, 2, 0, 59, clock.second);
  if (!fields) return false;
  if (text.size() == 19) return true;
  // Hundredths need exactly a point and two digits: a time ending in "09.5" has 21 characters and
  // is refused.
  return text.size() == 22 && text[19] == '.' && ClockField(text, 20, 2, 0, 99, clock.hundredths);
}

}  // namespace

int main(int argc, char** argv) {
  // Only the whole argument list asks for these.
  switch (OptionOf(argc, argv)) {
    case ProgramOption::kHelp:
      std::printf("%s%s", kUsage, kHelp);
      return 0;
    case ProgramOption::kVersion:
      std::puts("korvane-headless " KORVANE_VERSION);
      return 0;
    case ProgramOption::kRun:
      break;
  }
  // Must come before the option loop, since the reset puts the default configuration back and
  // would wipe out what the options had stored.
  HeadlessReset();
  std::string scriptPath;
  // Declared outside the loop because the last loop of main carries on from where the options
  // stopped.
  int i = 1;
  for (; i < argc; ++i) {
    std::string_view option = argv[i];
    if (option == "--") {
      // Steps past the "--" itself, leaving i at the first argument meant for the program.
      ++i;
      break;
    }
    if (option == "--no-mouse") {
      headless.noMouse = true;
      continue;
    }
    bool takesValue = option == "--script" || option == "--shots" || option == "--trace" ||
                      option == "--clock" || option == "--max-polls" ||
                      option == "--disk-full-after" || option == "--log-full-after";
    if (!takesValue) Usage("unknown option '" + std::string(option) + "'");
    // A "--" is not taken as a value, so "--shots --" reports a missing value instead of
    // swallowing the separator.
    if (i + 1 >= argc || std::string_view(argv[i + 1]) == "--") {
      Usage(std::string(option) + " needs a value");
    }
    // Moves i onto the value, and the loop's own step then goes to the next option. An option
    // given twice keeps its last value.
    std::string value = argv[++i];
    if (option == "--script") {
      scriptPath = value;
    } else if (option == "--shots") {
      headless.shotsDir = value;
    } else if (option == "--trace") {
      headless.tracePath = value;
    } else if (option == "--clock") {
      if (!ParseClock(value, headless.fixedClock)) Usage("bad --clock '" + value + "'");
      headless.clockFixed = true;
    } else if (option == "--max-polls") {
      if (!ParseCount(value, headless.maxPolls)) Usage("bad --max-polls '" + value + "'");
    } else {
      int64_t bytes = 0;
      if (!ParseCount(value, bytes)) Usage("bad " + std::string(option) + " '" + value + "'");
      (option == "--disk-full-after" ? diskFullAfterBytes : logFullAfterBytes) = bytes;
    }
  }
  // Also reached when --script was given an empty value.
  if (scriptPath.empty()) Usage("--script FILE is required");

  std::ifstream in(scriptPath, std::ios::binary);
  if (!in) Fail("cannot read script " + scriptPath);
  std::stringstream text;
  text << in.rdbuf();
  std::string error;
  if (!HeadlessLoadScript(text.str(), error)) Fail("script " + error);

  // The shots folder is made when missing, so a run can name a fresh one.
  mkdir(headless.shotsDir.c_str(), 0777);
  if (!headless.tracePath.empty()) {
    // Made (or appended to) now, so that a run without beeps still leaves an empty trace.
    FILE* trace = std::fopen(headless.tracePath.c_str(), "a");
    if (trace == nullptr) Fail("cannot open trace " + headless.tracePath);
    std::fclose(trace);
  }

  // A map named as the whole argument moves the program into its folder: the shots and the
  // trace stay where the options named them.
  if (char* here = getcwd(nullptr, 0)) {
    // Works on the settings in place through their addresses. Started in /work, a folder given as
    // "out" becomes "/work/out". An absolute path stays as it is, and so does an empty trace path,
    // which means no trace.
    for (std::string* path : {&headless.shotsDir, &headless.tracePath}) {
      if (!path->empty() && (*path)[0] != '/') *path = std::string(here) + "/" + *path;
    }
    // getcwd with a null buffer allocates the text with malloc, so it is released with free.
    std::free(here);
  }
  // Without a "--" the option loop ended with i equal to argc, and nothing is added.
  for (; i < argc; ++i) programArguments.emplace_back(argv[i]);
  programFolder = ExecutableFolder();
  // Comes last: the arguments, the folder and the absolute paths have to be in place before the
  // program starts.
  ProgramEntry();
}
