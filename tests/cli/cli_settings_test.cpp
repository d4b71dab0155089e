// The settings command: show, reset and set with the parameter dialog's
// checks and messages; what set writes loads back byte for byte; faulty and
// unwritable files are reported and nothing is lost. Every run names its own
// settings file, so the shared one is never touched.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/cp1252.h"
#include "settings/conversion_settings.h"
#include "settings/parameter_rules.h"
#include "settings/settings_file.h"
#include "support/cli_runner.h"
#include "support/conversion_harness.h"

namespace dxfkrd {
namespace {

using test::RunCli;
using test::TempDir;

std::string RecordOf(const ConversionSettings& s) {
  SettingsBytes bytes = EncodeSettings(s);
  return std::string(bytes.begin(), bytes.end());
}

// The command and the settings file go in front of the action, so {"set", "font=X"} runs as
// settings --settings FILE set font=X. An empty args leaves no action at all, which one of the
// usage cases below needs.
test::CliResult Settings(const std::string& file, std::vector<std::string> args) {
  args.insert(args.begin(), {"settings", "--settings", file});
  return RunCli(args);
}

TEST(CliSettings, SetWritesTheDialogsRecord) {
  TempDir dir;
  std::string file = dir.File("s.npz");
  // No file exists yet, so set starts from the defaults, the left-hand values of the output. DIN
  // A3 in landscape is 420 x 297 mm and the origin stays the lower left page corner, so origin-x
  // moves to -420 / 2 = -210. The height is 297 as before and origin-y stays -297 / 2 = -148.5,
  // which is why the output has no line for either.
  auto set = Settings(file, {"set", "format=din a3", "orientation=Landscape", "font=ARIAL",
                             "width-calibration=1,5", "unit=inch", "drawing-area=black", "inheritance=blocks"});
  ASSERT_EQ(set.exitCode, 0) << set.err;
  // What changed, field by field, in the order of `show`.
  EXPECT_EQ(set.out,
            "format: 1 DIN A4 -> 2 DIN A3\norientation: 1 Portrait -> 2 Landscape\n"
            "width: 210,0 mm -> 420,0 mm\norigin-x: -105,0 mm -> -210,0 mm\nunit: 0 mm -> 1 inch\n"
            "font: DINDRAFT -> ARIAL\nwidth-calibration: 1,33 -> 1,5\ndrawing-area: white -> black\n"
            "inheritance: layers -> blocks\n");
  EXPECT_EQ(set.err, "");
  EXPECT_EQ(Settings(file, {"set", "font=ARIAL"}).out, "nothing changed\n");
  ConversionSettings expected = DefaultSettings();
  expected.pageFormat = 2;
  expected.pageOrientation = kLandscape;
  expected.pageWidth = 420;
  expected.pageHeight = 297;
  expected.originX = -210;
  expected.originY = -148.5;
  // DINDRAFT fills eight bytes. ARIAL and its NUL replace the first six, F and T remain behind
  // them, and the byte comparison below would fail if set cleared the rest of the field.
  std::memcpy(expected.standardFont.data(), "ARIAL\0FT", 8);  // ResetSettings's bytes behind the NUL stay
  expected.fontWidthFactor = 1.5;
  expected.dxfUnit = kUnitInch;
  expected.whiteDrawingArea = 0;
  expected.inheritByBlocks = 1;
  const std::string written = test::ReadFile(file);
  const std::string record = RecordOf(expected);
  EXPECT_EQ(test::Hexdump({written.begin(), written.end()}), test::Hexdump({record.begin(), record.end()}));

  // Loaded by the conversion as written, byte for byte.
  ConversionSettings loaded;
  ASSERT_EQ(LoadSettingsFile(file, loaded), SettingsLoad::kLoaded);
  EXPECT_EQ(RecordOf(loaded), test::ReadFile(file));

  // A free size in inches and an origin by index; the fields not named stay.
  auto free = Settings(file, {"set", "width=8 1/2in", "height=279,3945", "origin=8", "unit-mm=2,5", "unit=other"});
  // An inch counts as 25.3995 mm here, not 25.4, so 8 1/2in is 215.89575 mm. Naming a size turns
  // format and orientation to 0. Origin 8 lies at plus half the width and minus half the height.
  ASSERT_EQ(free.exitCode, 0) << free.err;
  ASSERT_EQ(LoadSettingsFile(file, loaded), SettingsLoad::kLoaded);
  EXPECT_EQ(loaded.pageFormat, 0);
  EXPECT_EQ(loaded.pageOrientation, 0);
  EXPECT_EQ(loaded.pageWidth, 8.5 * 25.3995);
  EXPECT_EQ(loaded.pageHeight, 279.3945);
  // The exact comparison holds because a factor of 0.5 changes only the exponent of a double:
  // halving before or after the multiplication by 25.3995 rounds alike.
  EXPECT_EQ(loaded.originX, 0.5 * 8.5 * 25.3995);
  EXPECT_EQ(loaded.originY, -0.5 * 279.3945);
  EXPECT_EQ(loaded.otherUnitMm, 2.5);
  EXPECT_EQ(loaded.dxfUnit, kUnitOther);
  // This run named neither the calibration nor the font. Both come from the first run, so set must
  // start from the file's record and not from the defaults.
  EXPECT_EQ(loaded.fontWidthFactor, 1.5);
  EXPECT_STREQ(loaded.standardFont.data(), "ARIAL");

  // Choosing a format again takes the table's sizes.
  ASSERT_EQ(Settings(file, {"set", "format=ISO A4×3"}).exitCode, 0);
  // The free size had left the orientation at 0, yet a format from the table brings portrait with
  // it. ISO A4×3 is 297 mm wide, and origin 8 is still in force: 297 / 2 = 148.5, positive where
  // the default origin would give a negative value.
  ASSERT_EQ(LoadSettingsFile(file, loaded), SettingsLoad::kLoaded);
  EXPECT_EQ(loaded.pageFormat, 13);
  EXPECT_EQ(loaded.pageOrientation, kPortrait);
  EXPECT_EQ(loaded.pageWidth, 297);
  EXPECT_EQ(loaded.originX, 148.5);
}

TEST(CliSettings, RefusedValuesGiveTheDialogsMessageAndSaveNothing) {
  TempDir dir;
  std::string file = dir.File("s.npz");
  ASSERT_EQ(Settings(file, {"reset"}).exitCode, 0);
  const std::string before = test::ReadFile(file);
  struct Case {
    std::vector<std::string> set;
    const char* message;
    const char* field;
  };
  // A page size of 0 or above 4000 mm gets the page format message; an empty value or one that is
  // no number gets the other. In inches the limit falls between 157,48 (3999.91 mm), accepted
  // below, and 157,49 (4000.17 mm).
  const Case cases[] = {
      {{"width=4000,5"}, "\nInvalid page format.\n", "width"},
      {{"width=157,49in"}, "\nInvalid page format.\n", "width"},
      {{"height=0"}, "\nInvalid page format.\n", "height"},
      {{"width=abc", "unit-mm=x"}, "\nIncorrect input.\n", "width"},
      {{"font=NEW", "unit-mm=x", "width-calibration="}, "\nIncorrect input.\n", "unit-mm"},
      {{"width-calibration="}, "\nIncorrect input.\n", "width-calibration"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"set"};
    args.insert(args.end(), c.set.begin(), c.set.end());
    auto result = Settings(file, args);
    EXPECT_EQ(result.exitCode, 2) << c.set[0];
    EXPECT_EQ(result.err, std::string(c.message) + "dxfkrd: settings set: " + c.field + " refused; nothing saved\n")
        << c.set[0];
    // font=NEW is a valid value, yet it must not reach the file when another argument of the same
    // run is refused.
    EXPECT_EQ(test::ReadFile(file), before) << c.set[0];
  }
  ASSERT_EQ(Settings(file, {"set", "width=157,48in"}).exitCode, 0);
  ASSERT_EQ(Settings(file, {"set", "width=4000", "height=4000mm"}).exitCode, 0);
  // A page size is read with its first 29 characters, as the dialog reads
  // its field: the fraction behind them does not count.
  ASSERT_EQ(Settings(file, {"set", "width=4000" + std::string(25, ' ') + "1/2"}).exitCode, 0);
  // 4000 and 22 blanks are 26 characters, so 1/2 ends at character 29 and counts: 4000.5 is over
  // the limit. With 25 blanks the 29 characters are used up before the fraction, and the size
  // stays 4000.
  EXPECT_EQ(Settings(file, {"set", "width=4000" + std::string(22, ' ') + "1/2"}).exitCode, 2);

  // These are errors of usage and point to --help instead of giving the dialog's message: unknown
  // names, an index outside the table, origin-x, which show prints but set does not take, an
  // argument without =, and contradictions such as a format together with a width.
  const std::vector<std::string> usage[] = {
      {"set", "format=DIN A7"},
      {"set", "format=39"},
      {"set", "orientation=sideways"},
      {"set", "origin=9"},
      {"set", "unit=furlong"},
      {"set", "font=ABCDEFGHIJKLMNOPQRSTUVWXYZ12345"},  // 31 characters
      {"set", "font=名前"},
      {"set", "colour=red"},
      {"set", "origin-x=5"},
      {"set", "format"},
      {"set", "format=DIN A4", "width=100"},
      {"set", "format=Undefined", "orientation=Portrait"},
      {"set"},
      {"frob"},
      {},
  };
  // Read again, because the accepted runs above have changed the file since the first copy.
  const std::string kept = test::ReadFile(file);
  for (const auto& args : usage) {
    auto result = Settings(file, args);
    EXPECT_EQ(result.exitCode, 2) << (args.size() > 1 ? args[1] : "");
    EXPECT_NE(result.err.find("--help"), std::string::npos) << result.err;
    EXPECT_EQ(test::ReadFile(file), kept);
  }
}

// Values the dialog takes but conversions do not use as they read: kept as
// given, and said so by `set` and marked by `show`.
TEST(CliSettings, AcceptedValuesThatConversionsReinterpretAreNamed) {
  test::TempDir dir;
  const std::string file = dir.File("s.npz");
  struct Case {
    std::vector<std::string> set;
    std::string warnings;      // standard error of set
    std::string shownUnitMm;   // the unit-mm line's value in show
  };
  // The cases share one file and build on each other: the third names only width-calibration and
  // still shows the unit-mm of 0,0 from the second, and the last shows the 2,5 of the one before.
  // A warning concerns only fields named in that run, so the third has none about unit-mm. A
  // decimal point is read like a comma, and the output has the comma.
  const Case cases[] = {
      {{"unit=other", "unit-mm=-5"}, "dxfkrd: warning: unit-mm -5,0 is not positive; conversions use 1 mm per unit\n",
       "-5,0 (used as 1 mm)"},
      {{"unit-mm=0"}, "dxfkrd: warning: unit-mm 0,0 is not positive; conversions use 1 mm per unit\n",
       "0,0 (used as 1 mm)"},
      {{"width-calibration=0"}, "dxfkrd: warning: width-calibration 0,0 is zero; texts are converted without width\n",
       "0,0 (used as 1 mm)"},
      {{"width-calibration=-1.5", "unit-mm=2.5"},
       "dxfkrd: warning: width-calibration -1,5 is negative; texts are converted mirrored\n", "2,5"},
      {{"width-calibration=1.2"}, "", "2,5"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"set"};
    args.insert(args.end(), c.set.begin(), c.set.end());
    auto set = Settings(file, args);
    EXPECT_EQ(set.exitCode, 0) << c.set[0] << set.err;
    EXPECT_EQ(set.err, c.warnings) << c.set[0];
    std::string shown = Settings(file, {"show"}).out;
    // The line end in front ties the match to the start of a line. The pattern has 9 characters,
    // so the value starts at at + 9 and runs up to the word millimetres; the blanks that pad the
    // column are then trimmed from both ends.
    std::size_t at = shown.find("\nunit-mm ");
    ASSERT_NE(at, std::string::npos) << shown;
    std::string value = shown.substr(at + 9, shown.find("millimetres", at) - at - 9);
    value.erase(0, value.find_first_not_of(' '));
    value.erase(value.find_last_not_of(' ') + 1);
    EXPECT_EQ(value, c.shownUnitMm) << c.set[0];
  }
}

TEST(CliSettings, ShowAndReset) {
  TempDir dir;
  std::string file = dir.File("s.npz");
  auto absent = Settings(file, {"show"});
  EXPECT_EQ(absent.exitCode, 0);
  EXPECT_FALSE(test::FileExists(file));
  EXPECT_NE(absent.out.find("(not present: the defaults apply)"), std::string::npos);
  // With the line end in front and a blank behind, origin cannot match origin-x and each value
  // must end where expected. Names are padded to 19 characters, so another column width makes
  // these texts fail.
  for (const char* line : {"format             1 DIN A4 ", "orientation        1 Portrait ",
                           "width              210,0 mm ", "height             297,0 mm ",
                           "origin             6 Lower left page corner ", "origin-x           -105,0 mm ",
                           "origin-y           -148,5 mm ", "unit               0 mm ", "unit-mm            1,0 ",
                           "font               DINDRAFT ", "width-calibration  1,33 ",
                           "drawing-area       white ", "inheritance        layers "}) {
    EXPECT_NE(absent.out.find(std::string("\n") + line), std::string::npos) << line << "\n" << absent.out;
  }
  // Numbers serve in place of names. Format 13 is 297 mm wide in portrait, and orientation 2 turns
  // it, so the width becomes 630.
  ASSERT_EQ(Settings(file, {"set", "format=13", "orientation=2", "unit-mm=0,000254"}).exitCode, 0);
  auto shown = Settings(file, {"show"});
  EXPECT_NE(shown.out.find("\nformat             13 ISO A4×3 "), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("\nwidth              630,0 mm "), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("\nunit-mm            0,000254 "), std::string::npos) << shown.out;
  EXPECT_EQ(shown.out.find("not present"), std::string::npos);

  ASSERT_EQ(Settings(file, {"reset"}).exitCode, 0);
  EXPECT_EQ(test::ReadFile(file), RecordOf(DefaultSettings()));
  auto path = Settings(file, {"path"});
  EXPECT_EQ(path.out, file + "\n");
}

TEST(CliSettings, FaultyAndUnwritableFilesLoseNothing) {
  TempDir dir;
  std::string file = dir.File("s.npz");
  // A whole record has 116 bytes, so this one is a single byte short. The next one keeps its
  // length and differs in one byte, which a check of the size alone would let pass.
  const std::string shortRecord = RecordOf(DefaultSettings()).substr(0, 115);
  std::string wrongMagic = RecordOf(DefaultSettings());
  wrongMagic[21] = '1';
  for (const std::string& bytes : {shortRecord, wrongMagic}) {
    test::WriteFile(file, bytes);
    for (const std::vector<std::string>& args : {std::vector<std::string>{"show"}, {"set", "font=X"}}) {
      auto result = Settings(file, args);
      EXPECT_EQ(result.exitCode, 2) << args[0];
      // The line end after the path is at file.size() + 9, since nine characters come before the
      // path. Searching from file.size() + 10 therefore finds the end of the third line, and the
      // cut holds just the three lines of the message.
      EXPECT_EQ(result.err.substr(0, result.err.find('\n', file.size() + 10) + 1), "The file\n" + file + "\nis faulty.\n")
          << args[0];
      EXPECT_NE(result.err.find("; to replace it with the defaults: dxfkrd settings --settings " + file + " reset\n"),
                std::string::npos)
          << result.err;
      EXPECT_EQ(test::ReadFile(file), bytes);
    }
    auto convert = RunCli({"convert-dir", "--settings", file, dir.path(), dir.File("out")});
    EXPECT_EQ(convert.exitCode, 2);
    EXPECT_EQ(convert.err.rfind("The file\n" + file + "\nis faulty.\n", 0), 0u) << convert.err;
  }
  // reset repairs a faulty file.
  ASSERT_EQ(Settings(file, {"reset"}).exitCode, 0);
  EXPECT_EQ(test::ReadFile(file), RecordOf(DefaultSettings()));

  // A file under a regular file cannot be created, for root as well.
  test::WriteFile(dir.File("plain"), "x");
  // Root passes permission checks, so a read-only directory would not stop it; a path that leads
  // through a regular file fails for root too.
  std::string unwritable = dir.File("plain/DXF_KRD.NPZ");
  for (const char* action : {"reset", "set"}) {
    std::vector<std::string> args = {action};
    // set without a value is a usage error with exit code 2 and would not show the failure to
    // write.
    if (std::string(action) == "set") args.push_back("font=X");
    auto result = Settings(unwritable, args);
    EXPECT_EQ(result.exitCode, 1) << action;
    // The system's reason follows the message.
    EXPECT_EQ(result.err, "The file\n" + unwritable + "\ncannot be created.\ndxfkrd: " + unwritable + ": Not a directory\n")
        << action;
  }
  EXPECT_EQ(test::ReadFile(dir.File("plain")), "x");
}

TEST(CliSettings, SharedFileInTheUserConfigurationUnlessAPortableCopyExists) {
  // Builds of before the per-user rule wrote their settings beside the
  // program; such a file is a portable copy now and would be used.
  const std::string program = DXFKRD_CLI_PATH;
  const std::string besideProgram = program.substr(0, program.rfind('/') + 1) + "DXF_KRD.NPZ";
  if (test::FileExists(besideProgram)) GTEST_SKIP() << besideProgram << " is a portable copy; remove it to run this test";
  TempDir dir;
  // The build directory is writable but holds no settings file: the shared
  // file is the user's; `path` prints it (and why on stderr) and touches
  // nothing.
  auto path = RunCli({"settings", "path"}, "", {"XDG_CONFIG_HOME=" + dir.File("cfg")});
  EXPECT_EQ(path.exitCode, 0);
  EXPECT_EQ(path.out, dir.File("cfg/dxfkrd/DXF_KRD.NPZ") + "\n");
  EXPECT_NE(path.err.find("per-user"), std::string::npos) << path.err;
  EXPECT_FALSE(test::FileExists(dir.File("cfg")));
  // An empty XDG_CONFIG_HOME counts as not set, and the path falls back to .config under HOME.
  auto home = RunCli({"settings", "path"}, "", {"XDG_CONFIG_HOME=", "HOME=" + dir.path()});
  EXPECT_EQ(home.out, dir.File(".config/dxfkrd/DXF_KRD.NPZ") + "\n");
  auto named = RunCli({"settings", "--settings", dir.File("x.npz"), "path"});
  EXPECT_EQ(named.out, dir.File("x.npz") + "\n");
  EXPECT_NE(named.err.find("--settings"), std::string::npos) << named.err;

  // set creates the user's file and its directory.
  auto set = RunCli({"settings", "set", "font=ROMAN"}, "", {"XDG_CONFIG_HOME=" + dir.File("cfg")});
  EXPECT_EQ(set.exitCode, 0) << set.err;
  // 116 bytes are one whole record: the file holds all settings, not just the font that was named.
  EXPECT_EQ(test::ReadFile(dir.File("cfg/dxfkrd/DXF_KRD.NPZ")).size(), 116u);
}

}  // namespace
}  // namespace dxfkrd

namespace dxfkrd {
namespace {

TEST(CliSettings, HelpNamesEveryPageFormatAndOrigin) {
  std::string help = test::RunCli({"settings", "--help"}).out;
  for (const PageFormat& format : PageFormatTable) {
    // The table holds its names in code page 1252. In UTF-8 the multiplication sign takes two
    // bytes, which one x replaces, so ISO A4×3 is sought as ISO A4x3.
    std::string name = Cp1252ToUtf8(format.name);
    std::size_t times = name.find("\xC3\x97");  // the multiplication sign is written x
    if (times != std::string::npos) name.replace(times, 2, "x");
    EXPECT_NE(help.find(name), std::string::npos) << name;
  }
  for (const OriginChoice& origin : OriginTable) EXPECT_NE(help.find(origin.name), std::string::npos) << origin.name;
  // The text is matched with its line break and indentation, so wrapping the help differently
  // makes this fail even when the words stay the same.
  EXPECT_NE(help.find("format and orientation are either both Undefined\n                          or both not"),
            std::string::npos);
}

}  // namespace
}  // namespace dxfkrd
