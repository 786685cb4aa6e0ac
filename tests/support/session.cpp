// Child-process sessions of korvane-headless, their fixture, temporary folders and file helpers.
#include "support/session.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// Runs the headless program as a child process and collects its exit status and output.
// SpawnSession does the work for each way of starting a session: it writes the script to a scratch
// folder, starts the child inside the test's folder with its output sent to files, polls until it
// ends or the time is up, then reads the files back. SessionTest supplies the folder and sends the
// shots there, and FaultEnvironment supplies the variables for sessions with failing calls.
// Temporary folders are removed by whoever asked for them.
extern char** environ;

const char kQuit[] = "key \\e\nhold 1\nkey x\n";

// Both holds last longer than the ten or so polls of a main-loop turn. The second one lets the
// release be sampled too before the script's next step.
std::string Click(int x, int y, const char* button) {
  return "move " + std::to_string(x) + " " + std::to_string(y) + "\npress " + button +
         "\nhold 12\nrelease " + button + "\nhold 12\n";
}

std::string RightClick() { return Click(600, 400, "right"); }

std::string MakeTempFolder() {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkdtemp writes the name it chose over the six X's, so the
  // pattern itself becomes the result; "" means the folder could not be made.
  std::string pattern =
      std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/korvane-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return "";
  return pattern;
}

void RemoveFolder(const std::string& folder) {
  std::error_code ignored;
  // The name is empty when MakeTempFolder failed, and then there is nothing to remove. The error
  // code keeps remove_all from throwing during a test's clean-up.
  if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Flushing first brings out errors of the buffered write, as on a full disk; a file that did not
  // open gives false as well.
  return bool(out.flush());
}

std::vector<int> LoggedCodes(const std::string& path) { return RecordCodes(ReadFile(path)); }

std::vector<int> RecordCodes(const std::string& log) {
  std::vector<int> codes;
  for (size_t at = log.find("Error No. "); at != std::string::npos;
       at = log.find("Error No. ", at + 1)) {
    // 10 is the length of the marker. stoi stops at the first character that is not a digit, so
    // "Error No. 57 at" gives 57; it throws when no number follows the marker.
    codes.push_back(std::stoi(log.substr(at + 10)));
  }
  return codes;
}

void SessionTest::SetUp() {
  folder = MakeTempFolder();
  ASSERT_FALSE(folder.empty());
}

void SessionTest::TearDown() {
  // A test may have taken the folder's permissions away, and its entries could not be listed or
  // deleted without them.
  chmod(folder.c_str(), 0755);
  RemoveFolder(folder);
}

std::string SessionTest::Path(const std::string& name) const { return folder + "/" + name; }

SessionResult SessionTest::Run(const std::string& script, std::vector<std::string> options,
                               const std::vector<std::string>& arguments) {
  options.insert(options.begin(), {"--shots", folder});
  return RunSession(folder, script, options, arguments);
}

SessionResult SessionTest::RunWithFault(const std::string& script, const std::string& fault,
                                        std::vector<std::string> options,
                                        const std::vector<std::string>& arguments) {
  options.insert(options.begin(), {"--shots", folder});
  // The time limit repeats RunSession's default, because the environment comes after it in the
  // parameter list.
  return RunSession(folder, script, options, arguments, 120, FaultEnvironment(fault));
}

PngIndices SessionTest::Shot(const std::string& name) const {
  return LoadShot(Path(name + ".png"));
}

// The test's environment with the entries given added, or put in place of its own.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& added) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    bool replaced = false;
    for (const std::string& other : added) {
      // Compares the name with its '=', so an added PATH=/x replaces PATH but leaves PATHEXT
      // alone. Each added entry must hold a '=': without one, npos + 1 wraps to 0, the empty
      // comparison matches, and every inherited entry is dropped.
      replaced =
          replaced || text.compare(0, other.find('=') + 1, other, 0, other.find('=') + 1) == 0;
    }
    if (!replaced) entries.push_back(text);
  }
  entries.insert(entries.end(), added.begin(), added.end());
  return entries;
}

std::vector<std::string> FaultEnvironment(const std::string& fault) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  // Options already set are kept in front: detect_leaks=0 becomes
  // detect_leaks=0:verify_asan_link_order=0.
  std::string options = asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : "";
  return {std::string("LD_PRELOAD=") + KORVANE_FAULT_SHIM, "KORVANE_FAULT=" + fault,
          "ASAN_OPTIONS=" + options + "verify_asan_link_order=0"};
}

namespace {

// The session as RunSession describes it, with the program at program.
SessionResult SpawnSession(const std::string& program, const std::string& folder,
                           const std::string& script,
                           const std::vector<std::string>& harnessOptions,
                           const std::vector<std::string>& programArguments, int timeoutSeconds,
                           const std::vector<std::string>& environment) {
  // The status stays -1 unless the child is seen to end by itself.
  SessionResult result{-1, "", ""};
  // The script and the captured output live beside the folder, so its listing stays clean.
  std::string scratch = MakeTempFolder();
  std::string scriptPath = scratch + "/script.txt";
  std::string outPath = scratch + "/stdout.txt";
  std::string errPath = scratch + "/stderr.txt";
  WriteFile(scriptPath, script);

  std::vector<std::string> words = {program, "--script", scriptPath};
  words.insert(words.end(), harnessOptions.begin(), harnessOptions.end());
  words.push_back("--");
  words.insert(words.end(), programArguments.begin(), programArguments.end());
  std::vector<char*> argv;
  // The pointers refer to the strings in words, which must not be changed or resized until the
  // child is started. The same holds for entries and envp below.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  // The actions run in the order added, so the output files are opened before the child moves to
  // folder. The program is started after the move and without a PATH search, so a relative program
  // path would be looked up from folder.
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  std::vector<std::string> entries = ChildEnvironment(environment);
  std::vector<char*> envp;
  for (std::string& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);
  pid_t child = 0;
  int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    result.err = "cannot start " + words[0];
    RemoveFolder(scratch);
    return result;
  }

  // A hung program must fail its test rather than stall the whole run.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  int waitStatus = 0;
  bool ended = false;
  while (!ended) {
    // WNOHANG returns at once while the child still runs, which lets the loop watch the deadline
    // between short sleeps.
    pid_t done = waitpid(child, &waitStatus, WNOHANG);
    if (done == child) {
      ended = true;
    } else if (done < 0 || std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      // The killed child still has to be waited for, or it would stay as a zombie. This status is
      // not reported, because ended is still false.
      waitpid(child, &waitStatus, 0);
      break;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  // Read after a timeout too, so the failed test can show how far the program got.
  result.out = ReadFile(outPath);
  result.err = ReadFile(errPath);
  if (!ended) {
    result.err += "\n(session timed out and was killed)";
  } else if (WIFEXITED(waitStatus)) {
    result.status = WEXITSTATUS(waitStatus);
  } else if (WIFSIGNALED(waitStatus)) {
    // Follows the shell's convention: a child ended by signal 11 gives 139, while an ordinary exit
    // with 3 gives 3.
    result.status = 128 + WTERMSIG(waitStatus);
  }
  RemoveFolder(scratch);
  return result;
}

// The copy ProgramForAnyUser makes, removed when the test process ends.
struct CopyForAnyUser {
  std::string folder, program;
  ~CopyForAnyUser() { RemoveFolder(folder); }
};

}  // namespace

SessionResult RunSession(const std::string& folder, const std::string& script,
                         const std::vector<std::string>& harnessOptions,
                         const std::vector<std::string>& programArguments, int timeoutSeconds,
                         const std::vector<std::string>& environment) {
  return SpawnSession(KORVANE_HEADLESS, folder, script, harnessOptions, programArguments,
                      timeoutSeconds, environment);
}

SessionResult RunSessionOf(const std::string& program, const std::string& folder,
                           const std::string& script,
                           const std::vector<std::string>& harnessOptions,
                           const std::vector<std::string>& programArguments, int timeoutSeconds) {
  return SpawnSession(program, folder, script, harnessOptions, programArguments, timeoutSeconds,
                      {});
}

const std::string& ProgramForAnyUser() {
  // A static object lives until the process ends, and its destructor then removes the folder.
  // Later calls find program set and return the same copy.
  static CopyForAnyUser copy;
  if (!copy.program.empty()) return copy.program;
  namespace fs = std::filesystem;
  copy.folder = MakeTempFolder();
  // mkdtemp makes a folder that only its owner can enter; 0755 opens it to other users for
  // reading.
  chmod(copy.folder.c_str(), 0755);
  // The program finds its resources beside itself.
  for (const fs::directory_entry& entry : fs::directory_iterator(KORVANE_SOURCE_DIR "/resources")) {
    // The resources must be plain files in one folder, since copy_file does not copy directories
    // and throws on an error.
    fs::copy_file(entry.path(), copy.folder + "/" + entry.path().filename().string());
  }
  copy.program = copy.folder + "/korvane-headless";
  // copy_file carries the permission bits over, so the copy can be executed like the built
  // program.
  fs::copy_file(KORVANE_HEADLESS, copy.program);
  return copy.program;
}
