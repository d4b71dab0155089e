// The info command: length, date and time of any file, and the header texts
// of the drafting program's files.
#include <gtest/gtest.h>

#include <sys/time.h>

#include <ctime>
#include <string>

#include "support/cli_runner.h"
#include "support/conversion_harness.h"

namespace dxfkrd {
namespace {

using test::RunCli;
using test::TempDir;


// Checks the listing that info prints by giving files known lengths and modification times and
// comparing the text exactly. The helper has to be called after the last write to a file, since
// writing sets the time anew.
void SetModified(const std::string& path, std::time_t time) {
  struct timeval times[2] = {{time, 0}, {time, 0}};
  ASSERT_EQ(::utimes(path.c_str(), times), 0);
}

TEST(CliInfo, AnyFileAndAKrdDrawing) {
  TempDir dir;
  std::string dxf = dir.File("Plan.dxf");
  test::WriteFile(dxf, test::DrawingWithEntities({{0, "SHAPE"}, {8, "0"}}));
  auto settings = dir.File("s.npz");
  ASSERT_EQ(RunCli({"settings", "--settings", settings, "reset"}).exitCode, 0);
  ASSERT_EQ(RunCli({"convert", "--settings", settings, "--quiet", dxf}).exitCode, 0);
  // Replaces the converted drawing with 1234 letters, which shows that info needs no valid DXF to
  // report on a file.
  test::WriteFile(dxf, std::string(1234, 'x'));
  SetModified(dxf, test::UtcTime(1994, 3, 1, 14, 5));
  SetModified(dir.File("Plan.krd"), test::UtcTime(2005, 6, 5, 0, 30));

  // The zone is fixed because the times were set in UTC; elsewhere 14:05 would not be shown as
  // 2:05 pm, nor 0:30 as 12:30 am.
  auto info = RunCli({"info", dxf, dir.File("Plan.krd")}, "", {"TZ=UTC"});
  EXPECT_EQ(info.exitCode, 0) << info.err;
  std::string krdLength = std::to_string(test::ReadFile(dir.File("Plan.krd")).size());
  std::string expectedStart =
      "Name:              Plan.dxf\n"
      "Length:            1234 bytes\n"
      "Date:              Tuesday, March 1 1994\n"
      "Time:              2:05 pm\n"
      "\n"
      "Name:              Plan.krd\n"
      "Length:            " + krdLength + " bytes\n"
      "Date:              Sunday, June 5 2005\n"
      "Time:              12:30 am\n"
      "Kind:              drawing (Corvanteworks NPX 3.00)\n"
      "Title:             Plan\n"
      "Theme:             \n"
      "Creator:           Corvanteworks® DXF-->KRD · Version 1.10\n"
      "Creation time:     ";
  // The comparison stops before the creation time's value, which is the moment of the test run.
  EXPECT_EQ(info.out.substr(0, expectedStart.size()), expectedStart) << info.out;
  EXPECT_NE(info.out.find("\nLast editor:       Corvanteworks® DXF-->KRD · Version 1.10\n"
                          "Last edition time: "),
            std::string::npos);
  // The 21 bytes are a line break, the label padded to 19 columns and the final line break.
  EXPECT_EQ(info.out.substr(info.out.size() - 21), "\nComment:           \n");
}

TEST(CliInfo, MissingFiles) {
  TempDir dir;
  test::WriteFile(dir.File("a.txt"), "");
  // The missing file comes first, to show that the next one is still listed.
  auto result = RunCli({"info", dir.File("none.krd"), dir.File("a.txt")});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "The file\n" + dir.File("none.krd") + "\ndoes not exist.\n");
  EXPECT_NE(result.out.find("Length:            0 bytes\n"), std::string::npos);
  EXPECT_EQ(RunCli({"info"}).exitCode, 2);
}

}  // namespace
}  // namespace dxfkrd
