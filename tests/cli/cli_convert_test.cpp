// The command line's convert and dump commands: exit codes, the error
// report on stderr, settings files, help and usage errors.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <utility>

#include "settings/conversion_settings.h"
#include "support/cli_runner.h"
#include "support/conversion_harness.h"

namespace dxfkrd {
namespace {

using test::RunCli;
using test::TempDir;

// Runs the command line in temporary directories and compares its exit code, its two output
// streams and the files left behind. Some results are read back through the program's own dump
// command, so those checks need both commands to work. Exit code 1 stands for an input that fails
// while being processed, 2 for a refused command line, settings file or target. The drawing below
// is the valid input several tests share; its one entity is a SHAPE, which the converter reads
// over without failing.
const std::string kEmptyDrawing = test::DrawingWithEntities({{0, "SHAPE"}, {8, "0"}});

TEST(CliConvert, ConvertsBesideTheSourceByDefault) {
  TempDir dir;
  test::WriteFile(dir.File("Plan.V2.DXF"), kEmptyDrawing);
  // With no target given, the name is derived from the source: only the last extension is
  // replaced, giving Plan.V2.krd. The title is cut shorter, at the first dot, giving "Plan".
  auto result = RunCli({"convert", dir.File("Plan.V2.DXF")});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"Plan.V2.DXF", "Plan.V2.krd"}));
  auto dump = RunCli({"dump", dir.File("Plan.V2.krd")});
  EXPECT_EQ(dump.exitCode, 0);
  EXPECT_NE(dump.out.find("title \"Plan\""), std::string::npos) << dump.out;
  EXPECT_NE(dump.out.find("layers: 1"), std::string::npos) << dump.out;
}

TEST(CliConvert, ErrorReport) {
  TempDir dir;
  test::WriteFile(dir.File("a.dxf"),
                  test::DrawingWithEntities({{0, "LINE"}, {8, "0"}, {10, "1"}, {20, "2"}, {11, "3"}}));
  // An old target is put in place first, to show that a failed conversion leaves it as it was
  // instead of emptying or removing it.
  test::WriteFile(dir.File("a.krd"), "keep me");
  auto result = RunCli({"convert", dir.File("a.dxf")});
  // The missing group is noticed at the group 0 after the LINE: line 16
  // holds its keyword.
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err,
            "Conversion stopped due to an error!\nError status: 1013\nLast line processed: 16\n"
            "LINE without one of the groups 8, 10, 20, 11, 21\n");
  EXPECT_EQ(test::ReadFile(dir.File("a.krd")), "keep me");
}

TEST(CliConvert, BinaryDxfIsNamedAsSuch) {
  TempDir dir;
  // Working on a copy puts the default target in the temporary directory too, so the listing at
  // the end can show that no bin.krd was made.
  test::WriteFile(dir.File("bin.dxf"), test::ReadFile(test::TestDataPath("trimesh_ae.r12b.dxf")));
  auto result = RunCli({"convert", dir.File("bin.dxf")});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("Error status: 6\n"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find(dir.File("bin.dxf") + " is a binary DXF file; only ASCII DXF files can be converted\n"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"bin.dxf"});
}

TEST(CliConvert, SectionErrorWithExplicitTarget) {
  TempDir dir;
  test::WriteFile(dir.File("a.dxf"), "0\nSECTION\n2\nOBJECTS\n0\nENDSEC\n0\nEOF\n");
  auto result = RunCli({"convert", dir.File("a.dxf"), dir.File("out.krd")});
  EXPECT_EQ(result.exitCode, 1);
  // Cuts the report after its third line: the first two line breaks stand at positions 35 and 54,
  // so a search from 60 finds the one at 77.
  EXPECT_EQ(result.err.substr(0, result.err.find('\n', 60)),
            "Conversion stopped due to an error!\nError status: 1005\nLast line processed: 4");
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"a.dxf"});
}

TEST(CliConvert, SettingsFile) {
  TempDir dir;
  test::WriteFile(dir.File("a.dxf"), kEmptyDrawing);
  ConversionSettings settings = DefaultSettings();
  settings.pageFormat = 3;
  settings.pageWidth = 420.0;
  SettingsBytes bytes = EncodeSettings(settings);
  std::string record(bytes.begin(), bytes.end());
  test::WriteFile(dir.File("good.npz"), record);
  test::WriteFile(dir.File("short.npz"), record.substr(0, 115));
  std::string wrongMagic = record;
  // Position 19 lies within the 22-character identification. The length stays 116, so the length
  // check cannot be what rejects this record.
  wrongMagic[19] = '2';
  test::WriteFile(dir.File("magic.npz"), wrongMagic);

  auto good = RunCli({"convert", "--settings", dir.File("good.npz"), dir.File("a.dxf")});
  ASSERT_EQ(good.exitCode, 0) << good.err;
  auto dump = RunCli({"dump", dir.File("a.krd")});
  EXPECT_NE(dump.out.find("page format 3, orientation 1, 420 x 297 mm"), std::string::npos) << dump.out;

  std::string outOfRange = record;
  // The low byte comes first, so this gives 77 and not 19712 (77 * 256); the high byte is still 0
  // from format 3.
  outOfRange[24] = 77;  // the page format, a 16-bit word at offset 24
  test::WriteFile(dir.File("range.npz"), outOfRange);
  const std::pair<const char*, const char*> faults[] = {
      {"short.npz", "it is 115 bytes long, not 116"},
      {"magic.npz", "it does not begin with the identification \"Varn DXF->KRD NPZ 1.10\""},
      {"range.npz", "the field format holds 77, outside 0..38"},
  };
  // These runs name b.krd as their target because a.krd exists from the good run; one check at the
  // end of the test then covers all of them.
  for (const auto& [faulty, what] : faults) {
    auto result = RunCli({"convert", "--settings=" + dir.File(faulty), dir.File("a.dxf"), dir.File("b.krd")});
    EXPECT_EQ(result.exitCode, 2) << faulty;
    EXPECT_EQ(result.err, "The file\n" + dir.File(faulty) + "\nis faulty.\ndxfkrd: " + what +
                              "; to replace it with the defaults: dxfkrd settings --settings " + dir.File(faulty) +
                              " reset\n")
        << faulty;
  }
  auto missing = RunCli({"convert", "--settings", dir.File("none.npz"), dir.File("a.dxf"), dir.File("b.krd")});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_EQ(missing.err, "dxfkrd: the settings file " + dir.File("none.npz") +
                             " does not exist: No such file or directory\n");
  // Only a regular file is read, and a FIFO never blocks.
  ASSERT_EQ(::mkfifo(dir.File("fifo.npz").c_str(), 0600), 0);
  // Here "." is the temporary directory itself, and its first character picks the expected reason.
  // With no writer on the FIFO, a plain blocking open for reading would wait forever.
  for (const char* other : {"fifo.npz", "."}) {
    auto result = RunCli({"convert", "--settings", dir.File(other), dir.File("a.dxf"), dir.File("b.krd")});
    EXPECT_EQ(result.exitCode, 2) << other;
    EXPECT_NE(result.err.find(std::string("cannot be read: ") + (other[0] == '.' ? "Is a directory" : "Is a FIFO")),
              std::string::npos)
        << result.err;
  }
  EXPECT_FALSE(test::FileExists(dir.File("b.krd")));
}

TEST(CliConvert, RefusesToConvertAFileIntoItself) {
  TempDir dir;
  test::WriteFile(dir.File("a.krd"), kEmptyDrawing);
  // The source already ends in .krd, so the derived target is the source itself. Exit code 2 marks
  // a refused command, not a failed conversion.
  auto result = RunCli({"convert", dir.File("a.krd")});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(test::ReadFile(dir.File("a.krd")), kEmptyDrawing);
}

TEST(CliConvert, UsageErrorsAndHelp) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    // An empty text in inOut or inErr checks nothing, because find("") succeeds at position 0 of
    // any string; it does not demand an empty stream.
    const char* inOut;
    const char* inErr;
  };
  const Case cases[] = {
      {{}, 2, "", "missing COMMAND"},
      {{"frobnicate"}, 2, "", "unknown command 'frobnicate'"},
      {{"convert"}, 2, "", "missing SOURCE"},
      {{"convert", "a", "b", "c"}, 2, "", "too many operands"},
      {{"convert", "--bogus", "a"}, 2, "", "unknown option '--bogus'"},
      {{"convert", "a", "--settings"}, 2, "", "needs a file"},
      {{"dump"}, 2, "", "missing FILE"},
      {{"--help"}, 0, "Commands:", ""},
      {{"convert", "--help"}, 0, "Usage: dxfkrd convert", ""},
      {{"dump", "-h"}, 0, "Usage: dxfkrd dump", ""},
  };
  for (const Case& c : cases) {
    auto result = RunCli(c.args);
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    EXPECT_EQ(result.exitCode, c.exitCode) << joined;
    EXPECT_NE(result.out.find(c.inOut), std::string::npos) << joined << result.out;
    EXPECT_NE(result.err.find(c.inErr), std::string::npos) << joined << result.err;
    if (c.exitCode == 2) {
      EXPECT_NE(result.err.find("--help"), std::string::npos) << joined;
    }
  }
}

TEST(CliDump, MalformedFilesGiveTheirOffset) {
  TempDir dir;
  test::WriteFile(dir.File("a.dxf"), kEmptyDrawing);
  ASSERT_EQ(RunCli({"convert", dir.File("a.dxf")}).exitCode, 0);
  std::string krd = test::ReadFile(dir.File("a.krd"));
  test::WriteFile(dir.File("cut.krd"), krd.substr(0, krd.size() - 3));
  auto cut = RunCli({"dump", dir.File("cut.krd")});
  EXPECT_EQ(cut.exitCode, 1);
  // The reported offset is that of the last byte left: a drawing of 1000 bytes cut to 997 gives
  // 996. What was read before the fault is still printed, hence the layer count on standard
  // output.
  EXPECT_NE(cut.err.find("malformed at byte offset " + std::to_string(krd.size() - 4)), std::string::npos)
      << cut.err;
  EXPECT_NE(cut.out.find("layers: 1"), std::string::npos);
  test::WriteFile(dir.File("text.krd"), "hello");
  auto text = RunCli({"dump", dir.File("text.krd")});
  EXPECT_EQ(text.exitCode, 1);
  EXPECT_NE(text.err.find("byte offset 0"), std::string::npos) << text.err;
  auto missing = RunCli({"dump", dir.File("none.krd")});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.err, "dxfkrd: " + dir.File("none.krd") + ": No such file or directory\n");
}

}  // namespace
}  // namespace dxfkrd
