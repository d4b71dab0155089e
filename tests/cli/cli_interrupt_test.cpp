// The command line under interruption: SIGINT, SIGTERM, SIGHUP and a
// reader that goes away (SIGPIPE) stop every conversion, remove what it
// made, and end the program as killed by the signal; SIGKILL leaves at most
// files named *.dxfkrd-tmp and never a damaged target; --max-output stops a
// conversion at its limit. The real program runs in a child process on
// drawings that take long enough to be caught in the middle.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "krd/krd_reader.h"
#include "support/cli_runner.h"
#include "support/conversion_harness.h"

extern char** environ;

namespace dxfkrd {
namespace {

using test::RunCli;
using test::TempDir;

constexpr auto kPatience = std::chrono::seconds(10);
constexpr char kTemporarySuffix[] = ".dxfkrd-tmp";

// A small drawing that writes a large KRD file: one block and an INSERT
// array of rows x columns copies (2,000,000 copies give about 420 MB, far
// more than the run gets to write before a test stops it).
std::string ArrayDrawing(int columns, int rows) {
  return test::DxfText({{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {2, "B"}, {10, "0"}, {20, "0"},
                        {0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"},
                        {0, "ENDBLK"}, {0, "ENDSEC"},
                        {0, "SECTION"}, {2, "ENTITIES"}, {0, "INSERT"}, {8, "0"}, {2, "B"}, {10, "0"}, {20, "0"},
                        {70, std::to_string(columns)}, {71, std::to_string(rows)}, {44, "1"}, {45, "1"},
                        {0, "ENDSEC"}, {0, "EOF"}});
}
const std::string kLongRun = ArrayDrawing(2000, 1000);

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The program started with its standard input on inFd (-1: /dev/null), its
// standard output on outFd (-1: a file) and its standard error in a file, both in the directory logs; environment
// entries "NAME=VALUE" are added to the test's own.
struct Child {
  pid_t pid = -1;
  std::string errPath;
};

Child Start(const std::vector<std::string>& args, const TempDir& logs, int outFd = -1,
            const std::vector<std::string>& environment = {}, int inFd = -1) {
  std::vector<std::string> argvStrings = {DXFKRD_CLI_PATH};
  argvStrings.insert(argvStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : argvStrings) argv.push_back(s.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStrings = environment;
  std::vector<char*> envp;
  for (std::string& s : envStrings) envp.push_back(s.data());
  for (char** e = environ; *e != nullptr; ++e) envp.push_back(*e);
  envp.push_back(nullptr);
  Child child;
  child.errPath = logs.File("stderr");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (inFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, inFd, 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  if (outFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, logs.File("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  posix_spawn_file_actions_addopen(&actions, 2, child.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The child starts with the signals at their defaults, whatever the test
  // runner has set.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all;
  sigfillset(&all);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  if (posix_spawn(&child.pid, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0) child.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return child;
}

// The wait status of the child.
int Wait(const Child& child) {
  int status = 0;
  ::waitpid(child.pid, &status, 0);
  return status;
}

// Waits until an entry named prefix...ending shows in directory: a
// conversion or a picture is then in the middle of its run.
bool WaitForEntry(const std::string& directory, const std::string& prefix, const std::string& ending) {
  auto until = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < until) {
    for (const std::string& name : test::DirectoryEntries(directory)) {
      if (name.rfind(prefix, 0) == 0 && EndsWith(name, ending)) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

bool WaitForTemporaryFile(const std::string& directory) { return WaitForEntry(directory, "", kTemporarySuffix); }

// Every KRD file in directory reads back whole, and no temporary file is left.
void ExpectOnlyWholeResults(const std::string& directory, const std::vector<std::string>& allowed) {
  for (const std::string& name : test::DirectoryEntries(directory)) {
    EXPECT_FALSE(EndsWith(name, kTemporarySuffix)) << name;
    bool known = false;
    for (const std::string& a : allowed) known = known || a == name;
    EXPECT_TRUE(known) << name;
    if (EndsWith(name, ".krd") && test::ReadFile(directory + "/" + name) != "old") {
      KrdFile krd;
      EXPECT_TRUE(test::ReadKrd(directory + "/" + name, krd).ok) << name;
    }
  }
}

std::string SettingsFile(const TempDir& dir) {
  std::string path = dir.File("settings.npz");
  EXPECT_EQ(RunCli({"settings", "--settings", path, "reset"}).exitCode, 0);
  return path;
}

// A drawing whose KRD file is small and whose picture takes long: blocks
// that each refer twice to the next, 40 deep, drawn up to the reference
// budget of twenty million elements.
std::string SlowPictureDrawing() {
  std::vector<test::Group> groups = {{0, "SECTION"}, {2, "BLOCKS"}};
  for (int i = 0; i < 40; ++i) {
    std::string next = "L" + std::to_string(i + 1);
    std::vector<test::Group> block = {{0, "BLOCK"}, {2, "L" + std::to_string(i)}, {10, "0"}, {20, "0"},
                                      {0, "INSERT"}, {8, "0"}, {2, next}, {10, "0"}, {20, "0"},
                                      {0, "INSERT"}, {8, "0"}, {2, next}, {10, "1"}, {20, "0"}, {0, "ENDBLK"}};
    groups.insert(groups.end(), block.begin(), block.end());
  }
  std::vector<test::Group> rest = {{0, "BLOCK"}, {2, "L40"}, {10, "0"}, {20, "0"}, {0, "LINE"}, {8, "0"},
                                   {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}, {0, "ENDBLK"}, {0, "ENDSEC"},
                                   {0, "SECTION"}, {2, "ENTITIES"}, {0, "INSERT"}, {8, "0"}, {2, "L0"},
                                   {10, "0"}, {20, "0"}, {0, "ENDSEC"}, {0, "EOF"}};
  groups.insert(groups.end(), rest.begin(), rest.end());
  return test::DxfText(groups);
}

// Every command that makes a temporary file or directory, stopped by each
// signal in the middle of its run: it ends as killed by the signal (the
// shell's 128 + N), its target directory holds what it held before (an old
// target byte for byte) and $TMPDIR nothing of the run.
TEST(CliInterrupt, EveryCommandStoppedBySignalLeavesNothingBehind) {
  TempDir inputs;
  std::string settings = SettingsFile(inputs);
  test::WriteFile(inputs.File("long.dxf"), kLongRun);
  test::WriteFile(inputs.File("slow.dxf"), SlowPictureDrawing());
  ASSERT_EQ(RunCli({"convert", "--settings", settings, inputs.File("slow.dxf"), inputs.File("slow.krd")}).exitCode, 0);
  ::mkdir(inputs.File("src").c_str(), 0755);
  for (const char* name : {"a", "b"}) test::WriteFile(inputs.File(std::string("src/") + name + ".dxf"), kLongRun);

  struct Case {
    const char* name;
    std::vector<std::string> args;  // "@" stands for the target directory
    const char* old;                // a file of the target directory there before the run
    std::vector<std::string> after; // what the target directory holds afterwards
    const char* running;            // the start of a temporary name that shows while the run is under way
    bool inTmpdir;                  // ... in $TMPDIR (a directory) instead of the target directory
  };
  const std::string slowKrd = inputs.File("slow.krd");
  const Case cases[] = {
      {"convert FILE", {"convert", inputs.File("long.dxf"), "@/plan.krd"}, "plan.krd", {"plan.krd"}, "plan.krd.",
       false},
      {"convert -", {"convert", inputs.File("long.dxf"), "-"}, nullptr, {}, "dxfkrd.", true},
      {"convert --preview", {"convert", "--preview", "@/plan.png", inputs.File("slow.dxf"), "@/plan.krd"}, "plan.png",
       {"plan.krd", "plan.png"}, "plan.png.", false},
      {"preview PDF", {"preview", slowKrd, "-o", "@/plan.pdf"}, "plan.pdf", {"plan.pdf"}, "plan.pdf.", false},
      {"preview SVG", {"preview", slowKrd, "-o", "@/plan.svg"}, "plan.svg", {"plan.svg"}, "plan.svg.", false},
      {"preview PNG", {"preview", slowKrd, "-o", "@/plan.png"}, "plan.png", {"plan.png"}, "plan.png.", false},
      {"convert-dir", {"convert-dir", "--jobs", "2", inputs.File("src"), "@"}, "a.krd", {"a.krd"}, "", false},
  };
  for (const Case& c : cases) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
      std::string label = std::string(c.name) + " / " + strsignal(signal);
      TempDir target, tmpdir, logs;
      if (c.old != nullptr) test::WriteFile(target.File(c.old), "old");
      std::vector<std::string> args = {c.args[0], "--settings", settings};
      for (std::size_t i = 1; i < c.args.size(); ++i) {
        std::string arg = c.args[i];
        if (arg[0] == '@') arg = target.path() + arg.substr(1);
        args.push_back(arg);
      }
      Child child = Start(args, logs, -1, {"TMPDIR=" + tmpdir.path()});
      ASSERT_GT(child.pid, 0) << label;
      ASSERT_TRUE(c.inTmpdir ? WaitForEntry(tmpdir.path(), c.running, "")
                             : WaitForEntry(target.path(), c.running, kTemporarySuffix))
          << label;
      ::kill(child.pid, signal);
      int status = Wait(child);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << label << ": wait status " << status << "\n"
                                                                      << test::ReadFile(child.errPath);
      EXPECT_EQ(target.Entries(), c.after) << label;
      EXPECT_EQ(tmpdir.Entries(), std::vector<std::string>{}) << label;
      if (c.old != nullptr) {
        EXPECT_EQ(test::ReadFile(target.File(c.old)), "old") << label;
      }
      EXPECT_EQ(test::ReadFile(child.errPath), "") << label;
    }
  }
}

// `dxfkrd convert - TARGET` reading a pipe (or a terminal) that sends
// nothing: the signal wakes the read, and the run ends at once with its
// temporary target removed, not after the grace period with it left.
TEST(CliInterrupt, AReadOfStandardInputThatWaitsIsStoppedBySignal) {
  TempDir inputs;
  std::string settings = SettingsFile(inputs);
  for (const char* target : {"@/plan.krd", "-"}) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
      std::string label = std::string(target) + " / " + strsignal(signal);
      TempDir dir, tmpdir, logs;
      bool toOutput = std::string(target) == "-";
      int pipeEnds[2];
      ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
      Child child = Start({"convert", "--settings", settings, "-", toOutput ? "-" : dir.path() + "/plan.krd"}, logs,
                          -1, {"TMPDIR=" + tmpdir.path()}, pipeEnds[0]);
      ::close(pipeEnds[0]);
      ASSERT_GT(child.pid, 0) << label;
      ASSERT_TRUE(toOutput ? WaitForEntry(tmpdir.path(), "dxfkrd.", "") : WaitForTemporaryFile(dir.path())) << label;
      ::kill(child.pid, signal);
      int status = Wait(child);
      ::close(pipeEnds[1]);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << label << ": wait status " << status;
      EXPECT_EQ(dir.Entries(), std::vector<std::string>{}) << label;
      EXPECT_EQ(tmpdir.Entries(), std::vector<std::string>{}) << label;
      EXPECT_EQ(test::ReadFile(child.errPath), "") << label;
    }
  }
}

TEST(CliInterrupt, ADirectoryRunOnSeveralWorkersStopsEveryConversion) {
  TempDir dir;
  std::string settings = SettingsFile(dir);
  ::mkdir(dir.File("src").c_str(), 0755);
  ::mkdir(dir.File("out").c_str(), 0755);
  for (const char* name : {"a", "b", "c", "d", "e"}) test::WriteFile(dir.File(std::string("src/") + name + ".dxf"), kLongRun);
  test::WriteFile(dir.File("out/c.krd"), "old");
  Child child = Start({"convert-dir", "--settings", settings, "--jobs", "4", dir.File("src"), dir.File("out")}, dir);
  ASSERT_TRUE(WaitForTemporaryFile(dir.File("out")));
  ::kill(child.pid, SIGINT);
  int status = Wait(child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  ExpectOnlyWholeResults(dir.File("out"), {"a.krd", "b.krd", "c.krd", "d.krd"});
  EXPECT_EQ(test::ReadFile(dir.File("out/c.krd")), "old");
  EXPECT_EQ(test::ReadFile(dir.File("stdout")).find("Conversion complete"), std::string::npos);
}

TEST(CliInterrupt, AReaderThatGoesAwayStopsTheRunAsSigpipe) {
  TempDir dir;
  std::string settings = SettingsFile(dir);
  ::mkdir(dir.File("src").c_str(), 0755);
  // Many short runs: a line comes soon after the reader has gone, long
  // before the run could end.
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "p%02d", i);
    test::WriteFile(dir.File(std::string("src/") + name + ".dxf"), ArrayDrawing(200, 100));
    names.push_back(std::string(name) + ".krd");
  }
  int pipeEnds[2];
  ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
  // `dxfkrd convert-dir --jobs 4 SRC DST | head -1`
  Child child = Start({"convert-dir", "--settings", settings, "--jobs", "4", dir.File("src"), dir.File("out")}, dir,
                      pipeEnds[1]);
  ::close(pipeEnds[1]);
  std::string firstLine;
  char c = 0;
  while (::read(pipeEnds[0], &c, 1) == 1 && c != '\n') firstLine += c;
  ASSERT_TRUE(WaitForTemporaryFile(dir.File("out")));
  ::close(pipeEnds[0]);
  int status = Wait(child);
  EXPECT_EQ(firstLine, "Converting \"p00.dxf\" to \"p00.krd\"...");
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;
  EXPECT_NE(test::ReadFile(child.errPath).find("cannot write to standard output: Broken pipe"), std::string::npos);
  ExpectOnlyWholeResults(dir.File("out"), names);
  EXPECT_LT(test::DirectoryEntries(dir.File("out")).size(), names.size());
}

// `dxfkrd convert plan.dxf - | head -c1`: the copy to standard output
// meets the closed pipe.
TEST(CliInterrupt, AReaderThatGoesAwayDuringTheCopyToStandardOutputIsSigpipe) {
  TempDir dir;
  std::string settings = SettingsFile(dir);
  test::WriteFile(dir.File("plan.dxf"), ArrayDrawing(100, 100));  // a KRD file far beyond a pipe's buffer
  int pipeEnds[2];
  ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
  Child child = Start({"convert", "--settings", settings, dir.File("plan.dxf"), "-"}, dir, pipeEnds[1]);
  ::close(pipeEnds[1]);
  char c = 0;
  EXPECT_EQ(::read(pipeEnds[0], &c, 1), 1);
  ::close(pipeEnds[0]);
  int status = Wait(child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;
  EXPECT_NE(test::ReadFile(child.errPath).find("cannot write to standard output: Broken pipe"), std::string::npos);
}

TEST(CliInterrupt, KilledOutrightLeavesOnlyNamedTemporaryFiles) {
  TempDir dir;
  std::string settings = SettingsFile(dir);
  test::WriteFile(dir.File("plan.dxf"), kLongRun);
  test::WriteFile(dir.File("plan.krd"), "old");
  Child child = Start({"convert", "--settings", settings, dir.File("plan.dxf")}, dir);
  ASSERT_TRUE(WaitForTemporaryFile(dir.path()));
  ::kill(child.pid, SIGKILL);
  Wait(child);
  for (const std::string& name : dir.Entries()) {
    bool expected = name == "plan.dxf" || name == "plan.krd" || name == "settings.npz" || name == "stderr" ||
                    name == "stdout" || EndsWith(name, kTemporarySuffix);
    EXPECT_TRUE(expected) << name;
  }
  EXPECT_EQ(test::ReadFile(dir.File("plan.krd")), "old");
}

TEST(CliInterrupt, MaxOutputStopsAtTheLimitAndNamesIt) {
  TempDir dir;
  std::string settings = SettingsFile(dir);
  test::WriteFile(dir.File("plan.dxf"), ArrayDrawing(100, 100));
  auto limited = RunCli({"convert", "--settings", settings, "--max-output", "1M", dir.File("plan.dxf")});
  EXPECT_EQ(limited.exitCode, 1);
  EXPECT_NE(limited.err.find("Error status: 2001\n"), std::string::npos) << limited.err;
  EXPECT_NE(limited.err.find("dxfkrd: the limit is 1 MiB; --max-output SIZE sets another (0 for none)\n"),
            std::string::npos)
      << limited.err;
  EXPECT_FALSE(test::FileExists(dir.File("plan.krd")));
  for (const char* size : {"0", "3MiB", "4000000"}) {
    auto result = RunCli({"convert", "--settings", settings, "--max-output", size, dir.File("plan.dxf")});
    EXPECT_EQ(result.exitCode, 0) << size << result.err;
  }
  auto dirRun = RunCli({"convert-dir", "--settings", settings, "--max-output=100K", dir.path(), dir.File("out")});
  EXPECT_EQ(dirRun.exitCode, 1);
  EXPECT_NE(dirRun.err.find("the limit is 100 KiB"), std::string::npos) << dirRun.err;
  for (const char* bad : {"", "x", "-1", "5Q", "99999999999T"}) {
    EXPECT_EQ(RunCli({"convert", "--max-output=" + std::string(bad), dir.File("plan.dxf")}).exitCode, 2) << bad;
  }
}

}  // namespace
}  // namespace dxfkrd
