// `convert --modern` and `convert-dir --modern`: drawings of later releases
// convert, what is still read over is named, the dump shows the elements,
// and without the option such drawings stop as before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/cli_runner.h"
#include "support/conversion_harness.h"

namespace dxfkrd {
namespace {

using test::RunCli;
using test::TempDir;

// A release such as "R2000" gives the test data file modern/ezdxf_R2000_entities.dxf, returned as
// its whole content so that a test can write it under a name of its own.
std::string Fixture(const std::string& release) {
  return test::ReadFile(test::TestDataPath("modern/ezdxf_" + release + "_entities.dxf"));
}

// Runs the same drawing twice, first refused and then converted. The second run names no target
// and writes plan.krd beside the source, which is the file the dump reads.
TEST(CliModern, ConvertsADrawingOfRelease2000) {
  TempDir dir;
  test::WriteFile(dir.File("plan.dxf"), Fixture("R2000"));
  auto without = RunCli({"convert", dir.File("plan.dxf")});
  EXPECT_EQ(without.exitCode, 1);
  EXPECT_NE(without.err.find("Error status: 1005\n"), std::string::npos) << without.err;

  // The refusal names the release and the option that converts it, once;
  // a refusal of a drawing of an earlier release does not.
  const std::string hint = "dxfkrd: the drawing is of DXF release AC1015 (Release 13 or later); --modern converts it\n";
  EXPECT_NE(without.err.find(hint), std::string::npos) << without.err;
  // First and last occurrence at the same position means that the option is named once. Two npos
  // would also compare equal, but the check above rules that out.
  EXPECT_EQ(without.err.find("--modern"), without.err.rfind("--modern"));
  // This drawing breaks off inside a section, so it fails with exit 1 as well. Only then does the
  // absence of the hint mean something.
  test::WriteFile(dir.File("old.dxf"), "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1009\n  0\nENDSEC\n  0\nSECTION\n");
  auto old = RunCli({"convert", dir.File("old.dxf")});
  EXPECT_EQ(old.exitCode, 1);
  EXPECT_EQ(old.err.find("--modern"), std::string::npos) << old.err;

  auto result = RunCli({"convert", "--modern", dir.File("plan.dxf")});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "");
  auto dump = RunCli({"dump", "--summary", dir.File("plan.krd")});
  EXPECT_NE(dump.out.find("in the element list: 1 arc, 1 attribute, 1 circle, 2 filled outline, 2 group reference, 2 line, "
                          "8 polyline, 5 text"),
            std::string::npos)
      << dump.out;
}

TEST(CliModern, WhatIsStillReadOverIsNamed) {
  TempDir dir;
  // VIEWPORT comes before the MLINEs here but after them in the expected line, so the counts do
  // not follow drawing order. The DICTIONARY of the OBJECTS section must not be listed.
  test::WriteFile(dir.File("a.dxf"),
                  test::DrawingWithEntities({{0, "VIEWPORT"}, {8, "0"}, {0, "MLINE"}, {8, "0"}, {0, "MLINE"}, {8, "0"}},
                                            {{0, "SECTION"}, {2, "OBJECTS"}, {0, "DICTIONARY"}, {0, "ENDSEC"}}));
  auto result = RunCli({"convert", "--modern", dir.File("a.dxf")});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "read over: 2 MLINE, 1 VIEWPORT\n");
}

TEST(CliModern, ConvertDirAndBinaryFiles) {
  TempDir source;
  TempDir target;
  test::WriteFile(source.File("a.dxf"), Fixture("R2000"));
  test::WriteFile(source.File("b.dxf"), Fixture("R2018"));
  auto result = RunCli({"convert-dir", "--modern", "--jobs", "2", source.path(), target.path()});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(target.Entries(), (std::vector<std::string>{"a.krd", "b.krd"}));

  // Written only after the directory run, which must see just a.dxf and b.dxf. A binary file is
  // refused even with --modern.
  test::WriteFile(source.File("bin.dxf"), test::ReadFile(test::TestDataPath("trimesh_ae.r12b.dxf")));
  auto binary = RunCli({"convert", "--modern", source.File("bin.dxf"), target.File("bin.krd")});
  EXPECT_EQ(binary.exitCode, 1);
  EXPECT_NE(binary.err.find("is a binary DXF file; only ASCII DXF files can be converted\n"), std::string::npos)
      << binary.err;
}

}  // namespace
}  // namespace dxfkrd
