// The command line's preview: `dxfkrd preview` and `dxfkrd convert
// --preview`, their exit codes, usage errors and messages.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/cli_runner.h"
#include "support/conversion_harness.h"

namespace dxfkrd {
namespace {

using test::RunCli;
using test::TempDir;

// A line from (1, 2) to (30, 40) and an INSERT of the block LOOP, whose only element is an INSERT
// of LOOP itself. It converts, but a picture that kept following the reference would never end, so
// drawing it must stop and give the warning about self-reference.
const std::string kDrawing = test::DrawingWithEntities(
    {{0, "LINE"}, {8, "0"}, {10, "1"}, {20, "2"}, {11, "30"}, {21, "40"},
     {0, "INSERT"}, {8, "0"}, {2, "LOOP"}, {10, "0"}, {20, "0"}},
    {{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {2, "LOOP"}, {10, "0"}, {20, "0"},
     {0, "INSERT"}, {8, "0"}, {2, "LOOP"}, {10, "1"}, {20, "1"}, {0, "ENDBLK"}, {0, "ENDSEC"}});

TEST(CliPreview, ConvertWithPreviewAndPreviewOfAKrdFile) {
  TempDir dir;
  test::WriteFile(dir.File("a.dxf"), kDrawing);
  // A settings file named on the command line must exist, so this run ends with exit 2. The next
  // run names none and succeeds without one.
  auto converted = RunCli({"convert", "--settings", dir.File("none.npz"), dir.File("a.dxf"), "--preview",
                           dir.File("a.pdf")});
  EXPECT_EQ(converted.exitCode, 2) << "a missing settings file named with --settings";
  // XDG_CONFIG_HOME points at the test's own directory, so the settings of whoever runs the tests
  // cannot change the result.
  converted = RunCli({"convert", dir.File("a.dxf"), "--preview", dir.File("a.pdf")},
                     "", {"XDG_CONFIG_HOME=" + dir.path()});
  EXPECT_EQ(converted.exitCode, 0) << converted.err;
  // The whole of standard error is compared: the warning comes once, and it names the KRD file,
  // not the DXF source.
  EXPECT_EQ(converted.err, "dxfkrd: warning: " + dir.File("a.krd") +
                               ": block \"LOOP\" refers to itself, directly or through other blocks; it is drawn once\n");
  EXPECT_EQ(test::ReadFile(dir.File("a.pdf")).rfind("%PDF-", 0), 0u);

  auto png = RunCli({"preview", dir.File("a.krd"), "-o", dir.File("a.png"), "--width", "300"}, "",
                    {"XDG_CONFIG_HOME=" + dir.path()});
  EXPECT_EQ(png.exitCode, 0) << png.err;
  // A PNG file starts with the byte 0x89, so the letters are at offsets 1 to 3.
  EXPECT_EQ(test::ReadFile(dir.File("a.png")).substr(1, 3), "PNG");
  // The exact list also shows that no temporary file stays behind and that no settings file was
  // written into the directory serving as XDG_CONFIG_HOME.
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"a.dxf", "a.krd", "a.pdf", "a.png"}));
}

// On a terminal, a picture's progress shows on standard error as a
// conversion's does, and is erased at the end; elsewhere nothing shows.
TEST(CliPreview, ProgressOnlyOnATerminal) {
  TempDir dir;
  test::WriteFile(dir.File("two.dxf"), test::DrawingWithEntities({{0, "LINE"}, {8, "0"}, {10, "1"}, {20, "2"},
                                                                  {11, "30"}, {21, "40"}, {0, "LINE"}, {8, "0"},
                                                                  {10, "5"}, {20, "2"}, {11, "3"}, {21, "4"}}));
  const std::vector<std::string> environment = {"XDG_CONFIG_HOME=" + dir.path()};
  test::CliStreams onTerminal;
  onTerminal.errorIsTerminal = true;
  auto converted = RunCli({"convert", dir.File("two.dxf"), "--preview", dir.File("two.png")}, "", environment,
                          onTerminal);
  EXPECT_EQ(converted.exitCode, 0) << converted.err;
  // The one call at the end of so small a drawing draws the line, and the
  // end of the picture erases it.
  const std::string shown = "\r2 elements, 100 %\033[K\r\033[K";
  // Guards the subtraction below: with a shorter text the unsigned difference would wrap and
  // substr would throw instead of the check failing.
  ASSERT_GE(converted.err.size(), shown.size()) << converted.err;
  // Only the tail is compared, because output of the conversion itself may come before it. The
  // preview below converts nothing, so there the whole text must match.
  EXPECT_EQ(converted.err.substr(converted.err.size() - shown.size()), shown);
  auto previewed = RunCli({"preview", dir.File("two.krd"), "-o", dir.File("two.svg")}, "", environment, onTerminal);
  EXPECT_EQ(previewed.exitCode, 0);
  EXPECT_EQ(previewed.err, shown);
  auto piped = RunCli({"preview", dir.File("two.krd"), "-o", dir.File("two.pdf")}, "", environment);
  EXPECT_EQ(piped.exitCode, 0);
  EXPECT_EQ(piped.err, "");
}

TEST(CliPreview, NothingIsDrawnForAFailedConversion) {
  TempDir dir;
  // A LINE without its coordinates makes the conversion fail. Only bad.dxf may be left afterwards:
  // no KRD file, no picture and no temporary file.
  test::WriteFile(dir.File("bad.dxf"), test::DrawingWithEntities({{0, "LINE"}, {8, "0"}}));
  auto result = RunCli({"convert", dir.File("bad.dxf"), "--preview", dir.File("bad.svg")}, "",
                       {"XDG_CONFIG_HOME=" + dir.path()});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"bad.dxf"}));
}

TEST(CliPreview, ABlockNameInAWarningIsEscaped) {
  TempDir dir;
  // The name holds ESC [2J, which clears a terminal when printed raw. The block refers to itself
  // because that warning is what prints the name; the expected text has a backslash, x, 1 and b in
  // place of the ESC byte.
  test::WriteFile(dir.File("a.dxf"),
                  test::DrawingWithEntities(
                      {{0, "INSERT"}, {8, "0"}, {2, "L\x1b[2JP"}, {10, "0"}, {20, "0"}},
                      {{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {2, "L\x1b[2JP"}, {10, "0"}, {20, "0"},
                       {0, "INSERT"}, {8, "0"}, {2, "L\x1b[2JP"}, {10, "1"}, {20, "1"}, {0, "ENDBLK"},
                       {0, "ENDSEC"}}));
  ASSERT_EQ(RunCli({"convert", "--quiet", dir.File("a.dxf")}, "", {"XDG_CONFIG_HOME=" + dir.path()}).exitCode, 0);
  auto result = RunCli({"preview", dir.File("a.krd"), "-o", dir.File("a.svg")}, "", {"XDG_CONFIG_HOME=" + dir.path()});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "dxfkrd: warning: " + dir.File("a.krd") +
                            ": block \"L\\x1b[2JP\" refers to itself, directly or through other blocks; it is drawn once\n");
}

TEST(CliPreview, ErrorsAndUsageErrors) {
  TempDir dir;
  test::WriteFile(dir.File("a.dxf"), kDrawing);
  ASSERT_EQ(RunCli({"convert", "--quiet", dir.File("a.dxf")}, "", {"XDG_CONFIG_HOME=" + dir.path()}).exitCode, 0);
  std::string krd = test::ReadFile(dir.File("a.krd"));
  // The last four-byte frame starts at size - 4. Cutting three bytes leaves one byte of it, hence
  // the expected offset krd.size() - 4 and "4 bytes needed, 1 left".
  test::WriteFile(dir.File("cut.krd"), krd.substr(0, krd.size() - 3));
  ASSERT_EQ(::mkfifo(dir.File("pipe.krd").c_str(), 0600), 0);  // no writer: opening it must not wait
  // A picture never replaces a FIFO, also not at the end of a link.
  ASSERT_EQ(::mkfifo(dir.File("pipe.png").c_str(), 0600), 0);
  // The link's target is relative and resolves from the link's own directory, so it leads to the
  // FIFO beside it.
  ASSERT_EQ(::symlink("pipe.png", dir.File("link.png").c_str()), 0);
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string err;  // its first line
  };
  // Several usage errors below take this damaged file as input. Exit 2 with the usage message, not
  // exit 1 with the malformed one, shows that the arguments are judged first.
  const std::string cut = dir.File("cut.krd");
  // Exit 2 stands for wrong arguments, exit 1 for a run that fails on a file or a picture. --dpi
  // 2400 is the highest value the option takes, so it passes that check and fails on size instead:
  // 19843 and 28063 are both above 16384 a side.
  const std::vector<Case> cases = {
      {{"preview", cut, "-o", dir.File("c.png")}, 1,
       "dxfkrd: " + cut + ": malformed at byte offset " + std::to_string(krd.size() - 4) +
           ": truncated record frame: 4 bytes needed, 1 left"},
      {{"preview", dir.File("none.krd"), "-o", dir.File("c.png")}, 1,
       "dxfkrd: cannot open " + dir.File("none.krd") + ": No such file or directory"},
      {{"preview", cut}, 2, "dxfkrd: missing -o OUT"},
      {{"preview", "-o", dir.File("c.png")}, 2, "dxfkrd: missing FILE"},
      {{"preview", cut, "-o", dir.File("c.jpg")}, 2,
       "dxfkrd: cannot tell the format of " + dir.File("c.jpg") + ": name it *.pdf, *.svg or *.png"},
      {{"preview", cut, "-o", dir.File("c.pdf"), "--dpi", "300"}, 2,
       "dxfkrd: --dpi and --width apply to PNG pictures only"},
      {{"preview", cut, "-o", dir.File("c.png"), "--dpi", "9x"}, 2,
       "dxfkrd: --dpi needs a number above 0 and at most 2400, not '9x'"},
      {{"preview", cut, "-o", dir.File("c.png"), "--width", "0"}, 2,
       "dxfkrd: --width needs a whole number from 1 to 16384, not '0'"},
      // A picture that cannot be made names the drawing.
      {{"preview", dir.File("a.krd"), "-o", dir.File("c.png"), "--dpi", "2400"}, 1,
       "dxfkrd: " + dir.File("a.krd") + ": the picture would be 19843 x 28063 pixels; at most 16384 a side and "
       "67108864 in all can be drawn (choose a smaller --dpi or --width)"},
      {{"convert", dir.File("a.dxf"), dir.File("b.dxf"), "--preview", dir.File("c.png")}, 2,
       "dxfkrd: --preview takes a single SOURCE, without --output-dir"},
      {{"preview", dir.path(), "-o", dir.File("c.png")}, 1, "dxfkrd: cannot open " + dir.path() + ": Is a directory"},
      {{"preview", dir.File("pipe.krd"), "-o", dir.File("c.png")}, 1,
       "dxfkrd: cannot open " + dir.File("pipe.krd") + ": Is a FIFO, not a regular file"},
      {{"preview", dir.File("a.krd"), "-o", dir.File("pipe.png")}, 1,
       "dxfkrd: cannot write " + dir.File("pipe.png") + ": Is a FIFO, not a regular file"},
      {{"preview", dir.File("a.krd"), "-o", dir.File("link.png")}, 1,
       "dxfkrd: cannot write " + dir.File("link.png") + ": Is a FIFO, not a regular file"},
      {{"convert", dir.File("a.dxf"), "--preview", dir.File("link.png")}, 1,
       "dxfkrd: cannot write " + dir.File("link.png") + ": Is a FIFO, not a regular file"},
      {{"convert", dir.File("a.dxf"), "-", "--preview", dir.File("c.png")}, 2,
       "dxfkrd: --preview draws a KRD file: name a TARGET other than standard output"},
  };
  // The cases share one directory and none may succeed, so the list of entries after the loop
  // covers them all.
  for (const Case& c : cases) {
    auto result = RunCli(c.args, "", {"XDG_CONFIG_HOME=" + dir.path()});
    EXPECT_EQ(result.exitCode, c.exitCode) << c.err;
    EXPECT_EQ(result.err.substr(0, result.err.find('\n')), c.err);
  }
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"a.dxf", "a.krd", "cut.krd", "link.png", "pipe.krd", "pipe.png"}));
  struct stat st;
  // Names alone would not show a FIFO or a link replaced by a picture of the same name. lstat does
  // not follow links, so link.png is judged as the link itself, where stat would report the FIFO.
  EXPECT_TRUE(::lstat(dir.File("pipe.png").c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
  EXPECT_TRUE(::lstat(dir.File("link.png").c_str(), &st) == 0 && S_ISLNK(st.st_mode));
  auto help = RunCli({"preview", "--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out.rfind("Usage: dxfkrd preview [OPTIONS] FILE.krd -o OUT.pdf|OUT.svg|OUT.png\n", 0), 0u);
}

}  // namespace
}  // namespace dxfkrd
