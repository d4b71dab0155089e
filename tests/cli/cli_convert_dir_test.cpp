// The batch commands: convert-dir (the directory algorithm, parallel
// workers, stopping or going on after a failure, --recursive, --quiet) and
// convert with several sources; the read-over report and the progress line.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/cli_runner.h"
#include "support/conversion_harness.h"

namespace dxfkrd {
namespace {

using test::RunCli;
using test::TempDir;

// SHAPE is read over by every version of the converter.
const std::string kGood = test::DrawingWithEntities({{0, "SHAPE"}, {8, "0"}, {0, "SHAPE"}, {8, "0"}});
const std::string kBad = "0\nSECTION\n2\nOBJECTS\n0\nENDSEC\n0\nEOF\n";
// An array and not a std::string, so that sizeof gives the length of the text plus its closing
// zero.
const char kBadError[] =
    "Conversion stopped due to an error!\nError status: 1005\nLast line processed: 4\n";

// Names in a directory, sorted.
std::vector<std::string> EntriesOf(const std::string& directory) {
  // A directory that cannot be opened gives an empty list. Hidden names are kept, so a working
  // file left behind would show in the comparisons.
  std::vector<std::string> names;
  if (DIR* d = ::opendir(directory.c_str())) {
    while (dirent* e = ::readdir(d)) {
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    }
    ::closedir(d);
  }
  // readdir gives the names in no fixed order, and the tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

// A settings file of its own for every test, never the shared one.
std::string Settings(const TempDir& dir) {
  // The first call in a test makes the file and later calls reuse it. It lies in the test's own
  // directory, beside the sources and not among them, so it never shows in a listing of a target.
  std::string path = dir.File("settings.npz");
  if (!test::FileExists(path)) {
    auto reset = RunCli({"settings", "--settings", path, "reset"});
    EXPECT_EQ(reset.exitCode, 0) << reset.err;
  }
  return path;
}

// The KRD bytes without the two header texts that hold the clock time.
std::string WithoutTimes(std::string krd) {
  // Each text takes 64 bytes: 218 to 281 and 346 to 409. They are overwritten at the same length,
  // so all other bytes keep their places. A file too short for a text is left as it is there, and
  // still compares unequal to a whole one.
  for (std::size_t offset : {218u, 346u}) {
    if (krd.size() >= offset + 64) krd.replace(offset, 64, 64, '-');
  }
  return krd;
}

// Of the six entries only A.DXF, b.dxf and c.Dxf are sources. The extension matches in any case,
// while another extension, a hidden file and a directory named like a drawing are passed over.
TEST(CliConvertDir, StopsAfterTheFirstFailureUnlessToldToGoOn) {
  TempDir dir;
  std::string source = dir.File("src");
  ::mkdir(source.c_str(), 0755);
  test::WriteFile(source + "/A.DXF", kGood);
  test::WriteFile(source + "/b.dxf", kBad);
  test::WriteFile(source + "/c.Dxf", kGood);
  test::WriteFile(source + "/d.txt", kGood);
  test::WriteFile(source + "/.hidden.dxf", kGood);
  ::mkdir((source + "/sub.dxf").c_str(), 0755);
  std::string target = dir.File("out");
  ::mkdir(target.c_str(), 0755);
  // The failing file already has a target from before, which must survive the failure.
  test::WriteFile(target + "/b.krd", "old b");

  // With one worker the files run strictly in name order, so it is certain that c.Dxf has not
  // begun when b.dxf fails.
  auto stop = RunCli({"convert-dir", "--settings", Settings(dir), "--jobs", "1", source, target});
  EXPECT_EQ(stop.exitCode, 1);
  // The first number counts the files tried, failed ones included: A.DXF and b.dxf make 2, of
  // which 1 failed. With --keep-going below, c.Dxf makes it 3.
  EXPECT_EQ(stop.out,
            "Converting \"A.DXF\" to \"A.krd\"...\n"
            "read over: 2 SHAPE\n"
            "Converting \"b.dxf\" to \"b.krd\"...\n"
            "Conversion complete. 2 files have been converted; 1 failed.\n");
  // Each error block of a run of several files names its file.
  EXPECT_EQ(stop.err.substr(0, stop.err.find('\n') + 1), "dxfkrd: " + source + "/b.dxf:\n");
  // The comparison leaves out the closing zero of the array, which the output does not hold.
  EXPECT_EQ(stop.err.substr(stop.err.find('\n') + 1, sizeof kBadError - 1), kBadError) << stop.err;
  // b.krd is here only because it was before the run. There is no c.krd, and no working file of
  // the failed conversion.
  EXPECT_EQ(EntriesOf(target), (std::vector<std::string>{"A.krd", "b.krd"}));
  EXPECT_EQ(test::ReadFile(target + "/b.krd"), "old b");  // a failed file keeps the old target

  auto goOn = RunCli({"convert-dir", "--settings", Settings(dir), "--keep-going", "--jobs=1", source, target});
  EXPECT_EQ(goOn.exitCode, 1);
  EXPECT_NE(goOn.out.find("Converting \"c.Dxf\" to \"c.krd\"...\nread over: 2 SHAPE\n"
                          "Conversion complete. 3 files have been converted; 1 failed.\n"),
            std::string::npos)
      << goOn.out;
  EXPECT_EQ(EntriesOf(target), (std::vector<std::string>{"A.krd", "b.krd", "c.krd"}));

  // --quiet drops the lines of each file but keeps the closing count and the errors. No number of
  // workers is given, so this also covers the default.
  auto quiet = RunCli({"convert-dir", "--settings", Settings(dir), "--quiet", "--keep-going", source, target});
  EXPECT_EQ(quiet.out, "Conversion complete. 3 files have been converted; 1 failed.\n");
  EXPECT_EQ(quiet.err.substr(0, quiet.err.find('\n') + 1), "dxfkrd: " + source + "/b.dxf:\n");
}

// Both runs read the same source into separate targets. The messages name the sources and the
// target names relative to their directory, so the two outputs can be compared as they are.
TEST(CliConvertDir, ParallelWorkersWriteWhatOneWorkerWrites) {
  TempDir dir;
  std::string source = dir.File("src");
  ::mkdir(source.c_str(), 0755);
  for (int i = 0; i < 24; ++i) {
    std::vector<test::Group> entities;
    // File i holds i + 1 objects, every third an MTEXT, so the files differ in length and report,
    // and a report under the wrong file would show.
    for (int k = 0; k <= i; ++k) {
      entities.push_back({0, k % 3 == 0 ? "MTEXT" : "SHAPE"});
      entities.push_back({8, "0"});
    }
    char name[32];
    // Two digits make name order the same as number order; without them plan10 would come before
    // plan2.
    std::snprintf(name, sizeof name, "/plan%02d.dxf", i);
    // One failure in the middle checks that errors too come out in order and do not stop the other
    // workers.
    test::WriteFile(source + name, i == 7 ? kBad : test::DrawingWithEntities(entities));
  }
  std::string settings = Settings(dir);
  auto one = RunCli({"convert-dir", "--settings", settings, "--keep-going", "--jobs", "1", source, dir.File("one")});
  auto eight = RunCli({"convert-dir", "--settings", settings, "--keep-going", "--jobs", "8", source, dir.File("eight")});
  EXPECT_EQ(one.exitCode, 1);
  EXPECT_EQ(eight.exitCode, 1);
  // Workers finish in any order, but the output must come in the order of the sources.
  EXPECT_EQ(eight.out, one.out);
  EXPECT_EQ(eight.err, one.err);
  // In plan05.dxf k runs from 0 to 5: 0 and 3 give the 2 MTEXT, the others the 4 SHAPE.
  EXPECT_NE(one.out.find("Converting \"plan05.dxf\" to \"plan05.krd\"...\nread over: 4 SHAPE, 2 MTEXT\n"),
            std::string::npos)
      << one.out;
  auto names = EntriesOf(dir.File("one"));
  // 24 sources less the one that fails. The check also keeps the loop below from passing on an
  // empty list.
  ASSERT_EQ(names.size(), 23u);
  EXPECT_EQ(EntriesOf(dir.File("eight")), names);
  for (const std::string& name : names) {
    // The runs take place at different times, so the time texts must be blanked before the bytes
    // can match.
    EXPECT_EQ(WithoutTimes(test::ReadFile(dir.File("eight/" + name))),
              WithoutTimes(test::ReadFile(dir.File("one/" + name))))
        << name;
  }
}

// The files of a directory come before those of its subdirectories, and the subdirectories go in
// name order.
TEST(CliConvertDir, RecursiveMirrorsSubdirectories) {
  TempDir dir;
  std::string source = dir.File("src");
  // A parent must stand before its children, as mkdir makes only one level. src/b is made before
  // src/a, so the expected order cannot come from the order of creation.
  for (const char* d : {"src", "src/b", "src/b/deep", "src/a", "src/.git"}) ::mkdir(dir.File(d).c_str(), 0755);
  test::WriteFile(dir.File("src/top.dxf"), kGood);
  test::WriteFile(dir.File("src/b/deep/x.DXF"), kGood);
  test::WriteFile(dir.File("src/a/y.dxf"), kGood);
  // A hidden directory is not entered, so z.dxf must appear neither in the output nor in the
  // count.
  test::WriteFile(dir.File("src/.git/z.dxf"), kGood);
  // The target inside the source is not walked.
  auto result = RunCli({"convert-dir", "--settings", Settings(dir), "--recursive", "--jobs", "3", source,
                        dir.File("src/out")});
  // The note about the target directory goes to standard error but is no failure.
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out,
            "Converting \"top.dxf\" to \"top.krd\"...\nread over: 2 SHAPE\n"
            "Converting \"a/y.dxf\" to \"a/y.krd\"...\nread over: 2 SHAPE\n"
            "Converting \"b/deep/x.DXF\" to \"b/deep/x.krd\"...\nread over: 2 SHAPE\n"
            "Conversion complete. 3 files have been converted; 0 failed.\n");
  // The target inside the source tree is named, not skipped silently.
  EXPECT_EQ(result.err, "dxfkrd: " + dir.File("src/out") + " is the target directory; it is not converted into itself\n");
  // src/b holds no drawing itself, yet its level must be made in the target for deep/x.krd.
  EXPECT_TRUE(test::FileExists(dir.File("src/out/b/deep/x.krd")));
  EXPECT_TRUE(test::FileExists(dir.File("src/out/a/y.krd")));
  EXPECT_FALSE(test::FileExists(dir.File("src/out/out")));

  auto flat = RunCli({"convert-dir", "--settings", Settings(dir), source, dir.File("flat")});
  // Without --recursive no subdirectory is made in the target, not even an empty one.
  EXPECT_EQ(EntriesOf(dir.File("flat")), std::vector<std::string>{"top.krd"});
}

TEST(CliConvertDir, EmptyDirectoriesAndUsage) {
  TempDir dir;
  ::mkdir(dir.File("empty").c_str(), 0755);
  // Neither new nor new/target exists, so more than one level has to be made. Nothing to convert
  // is a success.
  auto empty = RunCli({"convert-dir", "--settings", Settings(dir), dir.File("empty"), dir.File("new/target")});
  EXPECT_EQ(empty.exitCode, 0);
  EXPECT_EQ(empty.out, "Conversion complete. 0 files have been converted; 0 failed.\n");
  EXPECT_TRUE(test::FileExists(dir.File("new/target")));  // made when missing

  auto missing = RunCli({"convert-dir", "--settings", Settings(dir), dir.File("none"), dir.File("t")});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("cannot read the directory"), std::string::npos);
  // Zero, a word, a number too large and a negative one are all refused as usage errors with
  // status 2. A directory that cannot be read, above, is a failure of the run with status 1.
  for (const char* jobs : {"0", "x", "2000", "-1"}) {
    EXPECT_EQ(RunCli({"convert-dir", "--jobs", jobs, "a", "b"}).exitCode, 2) << jobs;
  }
  EXPECT_EQ(RunCli({"convert-dir", "a"}).exitCode, 2);
  EXPECT_EQ(RunCli({"convert-dir", "a", "b", "c"}).exitCode, 2);
}

// Unlike convert-dir, convert goes on after a failure without being told to: three.dxf is
// converted although two.DXF before it failed.
TEST(CliConvert, SeveralSources) {
  TempDir dir;
  test::WriteFile(dir.File("one.dxf"), kGood);
  test::WriteFile(dir.File("two.DXF"), kBad);
  test::WriteFile(dir.File("three.dxf"), kGood);
  auto beside = RunCli({"convert", "--settings", Settings(dir), dir.File("one.dxf"), dir.File("two.DXF"),
                        dir.File("three.dxf")});
  EXPECT_EQ(beside.exitCode, 1);
  EXPECT_EQ(beside.out,
            "Converting \"one.dxf\" to \"one.krd\"...\nread over: 2 SHAPE\n"
            "Converting \"two.DXF\" to \"two.krd\"...\n"
            "Converting \"three.dxf\" to \"three.krd\"...\nread over: 2 SHAPE\n");
  EXPECT_TRUE(test::FileExists(dir.File("one.krd")));
  EXPECT_TRUE(test::FileExists(dir.File("three.krd")));
  // A failed conversion that had no target before leaves none behind.
  EXPECT_FALSE(test::FileExists(dir.File("two.krd")));

  // Two DXF names are two sources: the second is never overwritten.
  auto two = RunCli({"convert", "--settings", Settings(dir), dir.File("one.dxf"), dir.File("three.dxf")});
  EXPECT_EQ(two.exitCode, 0) << two.err;
  // With two arguments the second could be taken for the target; its unchanged bytes show that it
  // was read as a source.
  EXPECT_EQ(test::ReadFile(dir.File("three.dxf")), kGood);

  ::mkdir(dir.File("out").c_str(), 0755);
  auto into = RunCli({"convert", "--settings", Settings(dir), "--quiet", "--output-dir", dir.File("out"),
                      dir.File("one.dxf"), dir.File("three.dxf")});
  EXPECT_EQ(into.exitCode, 0) << into.err;
  EXPECT_EQ(into.out, "");
  EXPECT_EQ(EntriesOf(dir.File("out")), (std::vector<std::string>{"one.krd", "three.krd"}));

  // With a single source the "Converting" line is left out, and only the report of what was read
  // over remains.
  auto single = RunCli({"convert", "--settings", Settings(dir), dir.File("one.dxf")});
  EXPECT_EQ(single.out, "read over: 2 SHAPE\n");
  EXPECT_EQ(single.err, "");
  auto quiet = RunCli({"convert", "--settings", Settings(dir), "--quiet", dir.File("one.dxf")});
  EXPECT_EQ(quiet.out, "");
  // A missing output directory is made, as convert-dir makes its target.
  auto made = RunCli({"convert", "--settings", Settings(dir), "--output-dir", dir.File("new/deep"), dir.File("one.dxf")});
  EXPECT_EQ(made.exitCode, 0) << made.err;
  EXPECT_TRUE(test::FileExists(dir.File("new/deep/one.krd")));
  // A plain file stands where a directory is needed, so making plain/x fails even for a user who
  // may write everywhere.
  test::WriteFile(dir.File("plain"), "");
  auto underFile = RunCli({"convert", "--settings", Settings(dir), "--output-dir", dir.File("plain/x"), dir.File("one.dxf")});
  EXPECT_EQ(underFile.exitCode, 1);
  EXPECT_EQ(underFile.err, "dxfkrd: cannot create the directory " + dir.File("plain/x") + ": Not a directory\n");
}

// Runs dxfkrd with its standard error on a pseudo-terminal and returns what
// the terminal received.
std::string StderrOnTerminal(const std::vector<std::string>& args) {
  // O_NOCTTY keeps the terminal from becoming the controlling one of the test program. If any step
  // fails, the caller gets "no pty" and skips its test.
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return "no pty";
  // ptsname returns a buffer of its own that a later call may overwrite, so the name is copied at
  // once.
  std::string slaveName = ::ptsname(master);
  pid_t pid = ::fork();
  if (pid == 0) {
    // Only standard error goes to the terminal. Input and output go to /dev/null, so the text
    // received holds nothing but what was written to standard error.
    int slave = ::open(slaveName.c_str(), O_RDWR | O_NOCTTY);
    int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(slave, 2);
    std::vector<std::string> argvStrings = {DXFKRD_CLI_PATH};
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers are taken once the list of strings is complete; adding more could move the
    // strings and leave the pointers stale. execv needs the null pointer at the end.
    for (std::string& s : argvStrings) argv.push_back(s.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  // The child is waited for before anything is read, so this suits only short output that the
  // terminal can hold meanwhile.
  int status = 0;
  ::waitpid(pid, &status, 0);
  std::string received;
  ::fcntl(master, F_SETFL, O_NONBLOCK);
  char buffer[4096];
  // The master no longer blocks, so the loop ends when nothing is left, whether read reports an
  // end or an error.
  for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;) received.append(buffer, static_cast<std::size_t>(n));
  ::close(master);
  return received;
}

TEST(CliConvertDir, ProgressOnlyOnATerminal) {
  TempDir dir;
  std::vector<test::Group> entities;
  for (int i = 0; i < 40; ++i) {
    entities.push_back({0, "SHAPE"});
    entities.push_back({8, "0"});
  }
  ::mkdir(dir.File("src").c_str(), 0755);
  test::WriteFile(dir.File("src/a.dxf"), test::DrawingWithEntities(entities));
  // The settings are made first, in a run of their own, so that the run on the terminal is the
  // conversion alone.
  std::string settings = Settings(dir);
  std::string received = StderrOnTerminal({"convert-dir", "--settings", settings, dir.File("src"), dir.File("out")});
  if (received == "no pty") GTEST_SKIP() << "no pseudo-terminal";
  // The first poll at line 32 draws "1 / 32" with how far through the file
  // the run is (the first block holds the whole file); the line is erased
  // before the next output and at the end.
  EXPECT_NE(received.find("\r1 / 32 lines, 100 %\033[K"), std::string::npos) << received;
  // Carriage return, escape, "[" and "K" are the four bytes that erase the line, so nothing of it
  // stays on the screen.
  EXPECT_EQ(received.substr(received.size() - 4), "\r\033[K");
  // The same command with standard error not on a terminal must write no progress at all, or logs
  // would fill with control sequences.
  auto piped = RunCli({"convert-dir", "--settings", settings, dir.File("src"), dir.File("out")});
  EXPECT_EQ(piped.err, "");
}

}  // namespace
}  // namespace dxfkrd
