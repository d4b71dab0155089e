// The command line against awkward and hostile input: names at the file
// system's limit, symbolic links, files that are no regular files, file
// errors with the system's reason, texts that try to drive the terminal, a
// standard output that cannot be written, directory runs whose result does
// not depend on --jobs, and subdirectories that cannot be read.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "krd/krd_reader.h"
#include "support/cli_runner.h"
#include "support/conversion_harness.h"

namespace dxfkrd {
namespace {

using test::RunCli;
using test::TempDir;

// Sets up unusual files, links, names and streams in a temporary directory, runs the program on
// them and checks the exit code, the messages and what is left on disk. Settings creates a
// settings file on first use and hands the same path to later runs in that directory, while
// ReadsBackWhole parses a written drawing with the reader library. The last test needs a directory
// chain too deep for paths, so its two helpers build and remove it through directory descriptors;
// the removal has to wait until both program runs are over.
constexpr std::size_t kNameMax = 255;

const std::string kGood = test::DrawingWithEntities({{0, "SHAPE"}, {8, "0"}});
// The OBJECTS section makes this input fail to convert although it is plain, readable text.
const std::string kBad = "0\nSECTION\n2\nOBJECTS\n0\nENDSEC\n0\nEOF\n";

// Makes the file with the program's own reset command if it is not there yet, so repeated calls in
// one test share it. The check is an EXPECT because a fatal ASSERT cannot be used in a function
// that returns a value.
std::string Settings(const TempDir& dir) {
  std::string path = dir.File("settings.npz");
  if (!test::FileExists(path)) {
    EXPECT_EQ(RunCli({"settings", "--settings", path, "reset"}).exitCode, 0);
  }
  return path;
}

// Parses the target instead of testing that it exists, since a target still holding its earlier
// text "old" would exist as well.
bool ReadsBackWhole(const std::string& path) {
  KrdFile krd;
  return test::ReadKrd(path, krd).ok;
}

TEST(CliHostileInput, NamesAtTheLimitAndSymbolicLinks) {
  TempDir dir;
  test::WriteFile(dir.File("plan.dxf"), kGood);
  // A legal name of 255 bytes is written, whatever the temporary name's length.
  std::string longName = std::string(kNameMax - 4, 'n') + ".krd";
  // The 251 letters and the four characters of ".krd" make exactly 255 bytes, so a temporary name
  // formed by adding to the target's name would be too long for the file system.
  auto longTarget = RunCli({"convert", "--settings", Settings(dir), dir.File("plan.dxf"), dir.File(longName)});
  EXPECT_EQ(longTarget.exitCode, 0) << longTarget.err;
  EXPECT_TRUE(ReadsBackWhole(dir.File(longName)));
  std::string longSettings = dir.File(std::string(kNameMax, 's'));
  EXPECT_EQ(RunCli({"settings", "--settings", longSettings, "reset"}).exitCode, 0);
  EXPECT_EQ(test::ReadFile(longSettings).size(), 116u);

  // A target and a settings file that are links are written through them.
  ::mkdir(dir.File("real").c_str(), 0755);
  test::WriteFile(dir.File("real/plan.krd"), "old");
  // Relative link texts are resolved from the directory that holds the link, so these lead into
  // "real" whatever the working directory is. The second one points at a file that does not exist
  // yet, which the conversion has to create there.
  ASSERT_EQ(::symlink("real/plan.krd", dir.File("link.krd").c_str()), 0);
  ASSERT_EQ(::symlink("real/missing.krd", dir.File("dangling.krd").c_str()), 0);
  ASSERT_EQ(::symlink("real/settings.npz", dir.File("link.npz").c_str()), 0);
  for (const char* link : {"link.krd", "dangling.krd"}) {
    auto result = RunCli({"convert", "--settings", Settings(dir), dir.File("plan.dxf"), dir.File(link)});
    EXPECT_EQ(result.exitCode, 0) << link << result.err;
  }
  // Nothing exists behind link.npz at this point, so "set" has to create the complete 116-byte
  // file in "real", not just change a value.
  EXPECT_EQ(RunCli({"settings", "--settings", dir.File("link.npz"), "set", "font=ROMAN"}).exitCode, 0);
  struct stat st;
  // lstat looks at the link itself. With stat, a link that had been replaced by a regular file
  // could not be told from one that was written through.
  for (const char* link : {"link.krd", "dangling.krd", "link.npz"}) {
    ASSERT_EQ(::lstat(dir.File(link).c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << link;
  }
  EXPECT_TRUE(ReadsBackWhole(dir.File("real/plan.krd")));
  EXPECT_TRUE(ReadsBackWhole(dir.File("real/missing.krd")));
  EXPECT_EQ(test::ReadFile(dir.File("real/settings.npz")).size(), 116u);
  // The full listing also shows that no temporary file stays behind in the directory the links
  // lead to.
  EXPECT_EQ(test::DirectoryEntries(dir.File("real")),
            (std::vector<std::string>{"missing.krd", "plan.krd", "settings.npz"}));
}

TEST(CliHostileInput, OnlyRegularFilesAreReadAndNothingBlocks) {
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.File("fifo.dxf").c_str(), 0600), 0);
  ::mkdir(dir.File("folder.dxf").c_str(), 0755);
  struct Case {
    std::string path;
    const char* reason;
  };
  // Each of these would hold up a plain reader in its own way: a FIFO without a writer blocks on
  // opening, a directory opens but cannot be read as a file, and /dev/zero never ends.
  const Case cases[] = {
      {dir.File("fifo.dxf"), "Is a FIFO, not a regular file"},
      {dir.File("folder.dxf"), "Is a directory"},
      {"/dev/zero", "Is a device, not a regular file"},
  };
  for (const Case& c : cases) {
    std::string line = "dxfkrd: " + c.path + ": " + c.reason + "\n";
    auto convert = RunCli({"convert", "--settings", Settings(dir), c.path, dir.File("out.krd")});
    EXPECT_EQ(convert.exitCode, 1) << c.path;
    EXPECT_NE(convert.err.find("Error status: 1\n"), std::string::npos) << convert.err;
    // Compares only the end, as convert prints its error report first. The min keeps the unsigned
    // subtraction from wrapping: with 10 bytes of output and a line of 60, the start is 10 - 10 =
    // 0 and the comparison fails normally instead of throwing.
    EXPECT_EQ(convert.err.substr(convert.err.size() - std::min(line.size(), convert.err.size())), line);
    for (const char* command : {"dump", "info"}) {
      auto result = RunCli({command, c.path});
      EXPECT_EQ(result.exitCode, 1) << command << " " << c.path;
      EXPECT_EQ(result.err, line) << command;
    }
  }
  EXPECT_FALSE(test::FileExists(dir.File("out.krd")));
}

TEST(CliHostileInput, FileErrorsNameTheFileAndTheSystemsReason) {
  TempDir dir;
  test::WriteFile(dir.File("plan.dxf"), kGood);
  ::mkdir(dir.File("folder.krd").c_str(), 0755);
  struct Case {
    std::string source;
    std::string target;
    std::string status;
    std::string last;  // the last line of stderr
  };
  // Status 1 belongs to the source and 2 to the target. When the target's directory is missing,
  // the message names that directory and not the file inside it.
  const Case cases[] = {
      {dir.File("none.dxf"), dir.File("a.krd"), "1", dir.File("none.dxf") + ": No such file or directory"},
      {dir.File("plan.dxf"), dir.File("no/dir/a.krd"), "2", dir.File("no/dir") + ": No such file or directory"},
      {dir.File("plan.dxf"), dir.File("folder.krd"), "2", dir.File("folder.krd") + ": Is a directory"},
  };
  for (const Case& c : cases) {
    auto result = RunCli({"convert", "--settings", Settings(dir), c.source, c.target});
    EXPECT_EQ(result.exitCode, 1) << c.target;
    // With a start position of 0, rfind can match only at the very beginning, so this is a prefix
    // test.
    EXPECT_EQ(result.err.rfind("Conversion stopped due to an error!\nError status: " + c.status + "\n", 0), 0u)
        << result.err;
    EXPECT_NE(result.err.find("dxfkrd: " + c.last + "\n"), std::string::npos) << result.err;
  }
  auto info = RunCli({"info", dir.File("none.dxf")});
  EXPECT_EQ(info.err, "The file\n" + dir.File("none.dxf") + "\ndoes not exist.\n");

  // Status 6 says what the file's beginning shows.
  const std::pair<std::string, std::string> starts[] = {
      {"\xEF\xBB\xBF" + kGood, "begins with a UTF-8 byte-order mark"},
      {std::string("0\nSECTION\n\0\x01\x02", 13) + std::string(40, '\x03'), "is not a text file"},
      {"0\nSECTION\n  2\nHEADER\n" + std::string(40, ' ') + "\n\x02\n", "is not a text file"},  // far from the start
  };
  // The explicit length 13 in the second text keeps its NUL: ten bytes of "0\nSECTION\n" and three
  // control bytes, where a plain literal would end after ten. In the third text the control byte
  // stands at offset 62, behind seemingly good DXF lines.
  for (const auto& [bytes, says] : starts) {
    test::WriteFile(dir.File("odd.dxf"), bytes);
    auto result = RunCli({"convert", "--settings", Settings(dir), dir.File("odd.dxf"), dir.File("odd.krd")});
    EXPECT_NE(result.err.find("Error status: 6\n"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(dir.File("odd.dxf") + " " + says), std::string::npos) << result.err;
    // Standard input gets the same look.
    test::CliStreams input;
    // The operand "-" makes convert read standard input, which the runner takes from this file.
    // The message must then say "standard input", as the program has no file name to show.
    input.inputPath = dir.File("odd.dxf");
    auto piped = RunCli({"convert", "--settings", Settings(dir), "-", dir.File("odd.krd")}, "", {}, input);
    EXPECT_NE(piped.err.find("standard input " + says), std::string::npos) << piped.err;
  }
}

TEST(CliHostileInput, TextsFromFilesCannotDriveTheTerminal) {
  TempDir dir;
  // In a terminal the first sequence would set the window title and the second clear the screen.
  // The expected form spells each control byte as a backslash, an x and two hex digits, and leaves
  // printable characters alone.
  const std::string escape = "\x1b]0;owned\x07\x1b[2J";
  const std::string shown = "\\x1b]0;owned\\x07\\x1b[2J";
  // The sequence goes into the file name, and through it into the drawing's title; the contents
  // below carry it in a layer name and in an unknown entity type.
  std::string name = "a" + escape + ".dxf";
  const std::vector<test::Group> layerTable = {
      {0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}, {70, "1"}, {0, "LAYER"}, {2, "L" + escape},
      {70, "0"}, {62, "7"}, {6, "CONTINUOUS"}, {0, "ENDTAB"}, {0, "ENDSEC"}};
  test::WriteFile(dir.File(name),
                  test::DrawingWithEntities({{0, "EVIL" + escape}, {8, "0"}, {0, "LINE"}, {8, "L" + escape},
                                             {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}},
                                            layerTable));
  ::mkdir(dir.File("out").c_str(), 0755);
  auto run = RunCli({"convert-dir", "--settings", Settings(dir), dir.path(), dir.File("out")});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Converting \"a" + shown + ".dxf\""), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("read over: 1 EVIL" + shown), std::string::npos) << run.out;
  std::string krd = dir.File("out/a" + escape + ".krd");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"dump", krd}, {"info", krd}, {"dump", "--summary", krd}}) {
    auto result = RunCli(args);
    EXPECT_EQ(result.exitCode, 0) << args[0] << result.err;
    EXPECT_EQ(result.out.find('\x1b'), std::string::npos) << args[0];
    EXPECT_EQ(result.out.find('\x07'), std::string::npos) << args[0];
    EXPECT_NE(result.out.find("a\\x1b]0;owned"), std::string::npos) << args[0] << result.out;  // the title
  }
  EXPECT_NE(RunCli({"dump", krd}).out.find("\"L" + shown + "\""), std::string::npos);  // the layer
  // A hard link gives one file two equal names, so neither comparing the paths nor resolving links
  // would show that source and target are the same.
  ASSERT_EQ(::link(dir.File(name).c_str(), dir.File("same.krd").c_str()), 0);  // the drawing as its own target
  auto itself = RunCli({"convert", "--settings", Settings(dir), dir.File(name), dir.File("same.krd")});
  EXPECT_EQ(itself.exitCode, 2);
  EXPECT_EQ(itself.err.find('\x1b'), std::string::npos) << itself.err;
  EXPECT_NE(itself.err.find("a" + shown + ".dxf into itself"), std::string::npos) << itself.err;
}

// Texts from outside that the commands repeat: names of missing files and
// of settings files, the environment, arguments of usage errors, and names
// holding a raw 0x9B (the 8-bit CSI). None reaches the terminal raw.
TEST(CliHostileInput, EveryTextFromOutsideIsEscaped) {
  TempDir dir;
  // The literal is split because a hex escape takes as many hex digits as follow: written
  // together, \x9b and the 1 would be read as a single number.
  const std::string evil = "\x1b[2J\x9b" "1m";
  const std::string shown = "\\x1b[2J\\x9b" "1m";
  test::WriteFile(dir.File("faulty" + evil + ".npz"), "short");
  ::mkdir(dir.File("src").c_str(), 0755);
  test::WriteFile(dir.File("src/b" + evil + ".dxf"), kGood);
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> environment;
    std::string expected;  // in standard output or standard error
  };
  // The order matters at the end: the last case reads the drawing that the convert-dir case before
  // it writes. The faulty settings file appears twice because a case holds one expected text and
  // two parts of the message are checked.
  const std::vector<Case> cases = {
      {{"info", dir.File("missing" + evil + ".krd")}, {}, "missing" + shown + ".krd"},
      {{"convert", "--settings", dir.File("faulty" + evil + ".npz"), dir.File("src/b" + evil + ".dxf")},
       {},
       "\nis faulty.\n"},
      {{"convert", "--settings", dir.File("faulty" + evil + ".npz"), dir.File("src/b" + evil + ".dxf")},
       {},
       "to replace it with the defaults: dxfkrd settings --settings '" + dir.File("faulty" + shown + ".npz") +
           "' reset\n"},
      {{"settings", "path"}, {"XDG_CONFIG_HOME=" + dir.File("config" + evil)}, "config" + shown + "/dxfkrd/"},
      {{"settings", "show"}, {"XDG_CONFIG_HOME=" + dir.File("config" + evil)}, "config" + shown + "/dxfkrd/"},
      {{"convert", "--fast" + evil, "a.dxf"}, {}, "unknown option '--fast" + shown + "'"},
      {{"preview", "a.krd", "-o", "a.jpg" + evil}, {}, "format of a.jpg" + shown},
      {{"convert-dir", "--settings", Settings(dir), dir.File("src"), dir.File("out")}, {}, "\"b" + shown + ".dxf\""},
      {{"info", dir.File("out/b" + evil + ".krd")}, {}, "b" + shown + ".krd"},
  };
  for (const Case& c : cases) {
    auto result = RunCli(c.args, "", c.environment);
    // Both streams are searched together, as a case does not say which of them carries its text.
    std::string both = result.out + result.err;
    EXPECT_EQ(both.find('\x1b'), std::string::npos) << c.args[0] << ": " << both;
    EXPECT_EQ(both.find('\x9b'), std::string::npos) << c.args[0] << ": " << both;
    EXPECT_NE(both.find(c.expected), std::string::npos) << c.args[0] << ": " << both;
  }
}

TEST(CliHostileInput, AFailedWriteToStandardOutputIsAnError) {
  TempDir dir;
  test::WriteFile(dir.File("plan.dxf"), kGood);
  // This run also leaves plan.krd beside the source, which the dump command below needs.
  ASSERT_EQ(RunCli({"convert", "--settings", Settings(dir), dir.File("plan.dxf")}).exitCode, 0);
  const std::vector<std::vector<std::string>> commands = {
      {"info", dir.File("plan.dxf")},
      {"dump", dir.File("plan.krd")},
      {"settings", "--settings", Settings(dir), "show"},
      {"convert-dir", "--settings", Settings(dir), dir.path(), dir.File("out")},
      {"convert", "--settings", Settings(dir), dir.File("plan.dxf")},  // the read-over line
      {"--help"},
      {"convert", "--help"},
  };
  for (const auto& args : commands) {
    // Every write to /dev/full fails with "No space left on device", so even a command whose real
    // work succeeds has to end with exit code 1.
    auto result = RunCli(args, "", {}, {}, "/dev/full");
    EXPECT_EQ(result.exitCode, 1) << args[0] << " " << args.back();
    EXPECT_NE(result.err.find("dxfkrd: cannot write to standard output: No space left on device\n"), std::string::npos)
        << args[0] << result.err;
  }
}

TEST(CliHostileInput, WithoutKeepGoingTheJobsDoNotChangeTheResult) {
  TempDir dir;
  ::mkdir(dir.File("src").c_str(), 0755);
  // Two-digit numbers make the order by name equal to the order by number; without the zero, p10
  // would sort before p2. The fourth file, p03, is the one that fails.
  for (int i = 0; i < 16; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "src/p%02d.dxf", i);
    test::WriteFile(dir.File(name), i == 3 ? kBad : kGood);
  }
  std::string settings = Settings(dir);
  auto one = RunCli({"convert-dir", "--settings", settings, "--jobs", "1", dir.File("src"), dir.File("one")});
  EXPECT_EQ(one.exitCode, 1);
  // The first number counts the failed file too: p00 to p03 make 4, though only three drawings are
  // written.
  EXPECT_NE(one.out.find("Conversion complete. 4 files have been converted; 1 failed.\n"), std::string::npos) << one.out;
  EXPECT_EQ(test::DirectoryEntries(dir.File("one")), (std::vector<std::string>{"p00.krd", "p01.krd", "p02.krd"}));
  // Repeated because the timing of eight jobs differs from run to run and one match could be luck.
  // Jobs may have got past p03 by the time it fails, yet no later drawing may remain in the target
  // or show in the output.
  for (int run = 0; run < 3; ++run) {
    std::string target = dir.File("many" + std::to_string(run));
    auto many = RunCli({"convert-dir", "--settings", settings, "--jobs", "8", dir.File("src"), target});
    EXPECT_EQ(many.exitCode, 1);
    EXPECT_EQ(many.out, one.out);
    EXPECT_EQ(many.err, one.err);
    EXPECT_EQ(test::DirectoryEntries(target), test::DirectoryEntries(dir.File("one"))) << run;
  }
}

// Makes a chain of nested directories under base whose full path is longer
// than a path may be, so that no one (root included) can open the deepest
// ones by their path; returns the name of the chain's first directory.
std::string MakeUnreachableDirectory(const std::string& base) {
  // Each name stays below the limit of 255 bytes, but 24 levels of 200 characters and a slash add
  // up to 4824, more than the 4096 that Linux allows for a path.
  const std::string link(200, 'd');
  int fd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY);
  for (int depth = 0; depth < 24 && fd >= 0; ++depth) {
    ::mkdirat(fd, link.c_str(), 0755);
    // Opening relative to the parent's descriptor keeps every path in these calls short, which is
    // what lets the chain grow past the limit.
    int next = ::openat(fd, link.c_str(), O_RDONLY | O_DIRECTORY);
    if (depth == 23) {
      int file = ::openat(next, "deep.dxf", O_WRONLY | O_CREAT, 0644);
      if (file >= 0) ::close(file);
    }
    ::close(fd);
    // The parent is closed only after the child has been opened from it, and the child takes its
    // place. If opening failed, the -1 ends the loop and nothing is left to close.
    fd = next;
  }
  if (fd >= 0) ::close(fd);
  return link;
}

// Removes a tree that may be too deep for paths, from its directory fd.
void RemoveTree(int parent, const std::string& name) {
  int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  // This is also where the recursion ends: below the deepest directory there is nothing to open,
  // the unlink fails as well, and its result is ignored. O_NOFOLLOW brings a symbolic link here
  // too, so the link goes and not what it points to.
  if (fd < 0) {
    ::unlinkat(parent, name.c_str(), 0);
    return;
  }
  for (const char* inner : {"deep.dxf"}) ::unlinkat(fd, inner, 0);
  // Contents go first, since AT_REMOVEDIR removes only an empty directory. Just the two names that
  // MakeUnreachableDirectory uses are known here, so a new kind of entry in the chain has to be
  // added to both functions.
  RemoveTree(fd, std::string(200, 'd'));
  ::close(fd);
  ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

TEST(CliHostileInput, AnUnreadableSubdirectoryIsReportedAndTheRestConverted) {
  TempDir dir;
  ::mkdir(dir.File("src").c_str(), 0755);
  test::WriteFile(dir.File("src/a.dxf"), kGood);
  ::mkdir(dir.File("src/b").c_str(), 0755);
  std::string chain = MakeUnreachableDirectory(dir.File("src/b"));
  ::mkdir(dir.File("src/c").c_str(), 0755);
  test::WriteFile(dir.File("src/c/z.dxf"), kGood);
  auto goOn = RunCli({"convert-dir", "--settings", Settings(dir), "--recursive", "--keep-going", dir.File("src"),
                      dir.File("out")});
  // The directories are named so that a.dxf comes before the unreadable chain in b and c/z.dxf
  // after it; that is how the results show whether a run went on or stopped.
  auto stop = RunCli({"convert-dir", "--settings", Settings(dir), "--recursive", dir.File("src"), dir.File("stop")});
  int base = ::open(dir.File("src/b").c_str(), O_RDONLY | O_DIRECTORY);
  RemoveTree(base, chain);
  ::close(base);

  EXPECT_EQ(goOn.exitCode, 1);
  EXPECT_NE(goOn.err.find("cannot read the directory "), std::string::npos) << goOn.err;
  EXPECT_NE(goOn.err.find(": File name too long\n"), std::string::npos) << goOn.err;
  EXPECT_TRUE(test::FileExists(dir.File("out/a.krd")));
  EXPECT_TRUE(test::FileExists(dir.File("out/c/z.krd")));
  // No file failed, yet the exit code is 1: the unread directory alone decides it, and it is
  // counted apart from the files.
  EXPECT_NE(goOn.out.find("Conversion complete. 2 files have been converted; 0 failed, 1 directory could not be read.\n"),
            std::string::npos)
      << goOn.out;
  // Without --keep-going the run ends there, as at a failed file.
  EXPECT_EQ(stop.exitCode, 1);
  EXPECT_TRUE(test::FileExists(dir.File("stop/a.krd")));
  EXPECT_FALSE(test::FileExists(dir.File("stop/c/z.krd")));
}

}  // namespace
}  // namespace dxfkrd
