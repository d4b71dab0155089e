// convert-dir never lets two files of one run write the same target: names
// that map to one target name (A.dxf beside A.DXF), and target names that
// are one file (names that differ only in case on a file system that
// ignores case; here made with a link in the target tree, which the same
// check catches), are reported, and the result that was written first
// stays whole.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "krd/krd_reader.h"
#include "support/cli_runner.h"
#include "support/conversion_harness.h"

namespace dxfkrd {
namespace {

using test::RunCli;
using test::TempDir;

// Two drawings that give different KRD files.
const std::string kOneShape = test::DrawingWithEntities({{0, "SHAPE"}, {8, "0"}});
const std::string kTwoLines = test::DrawingWithEntities(
    {{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"},
     {0, "LINE"}, {8, "0"}, {10, "1"}, {20, "1"}, {11, "2"}, {21, "0"}});

std::string Settings(const TempDir& dir) {
  std::string path = dir.File("settings.npz");
  auto reset = RunCli({"settings", "--settings", path, "reset"});
  EXPECT_EQ(reset.exitCode, 0) << reset.err;
  return path;
}

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Elements of a KRD file, or -1 when it does not read back whole.
int ElementsOf(const std::string& path) {
  KrdFile krd;
  if (!test::ReadKrd(path, krd).ok) return -1;
  return static_cast<int>(krd.elements.size());
}

TEST(CliConvertDirTargets, NamesThatMapToOneTargetAreReported) {
  TempDir dir;
  ::mkdir(dir.File("src").c_str(), 0755);
  test::WriteFile(dir.File("src/A.DXF"), kTwoLines);
  test::WriteFile(dir.File("src/A.dxf"), kOneShape);
  for (const char* jobs : {"1", "4"}) {
    std::string target = dir.File(std::string("out") + jobs);
    auto result = RunCli({"convert-dir", "--settings", Settings(dir), "--keep-going", "--jobs", jobs,
                          dir.File("src"), target});
    EXPECT_EQ(result.exitCode, 1) << jobs;
    EXPECT_EQ(Count(result.err, target + "/A.krd is already the target of " + dir.File("src/A.DXF") + "; " +
                                    dir.File("src/A.dxf") + " is not converted"),
              1)
        << result.err;
    // A.DXF comes first in name order and keeps its result.
    EXPECT_EQ(ElementsOf(target + "/A.krd"), 2) << jobs;
  }
}

TEST(CliConvertDirTargets, TargetNamesThatAreOneFileAreReported) {
  TempDir dir;
  for (const char* d : {"src", "src/sub", "out"}) ::mkdir(dir.File(d).c_str(), 0755);
  test::WriteFile(dir.File("src/plan.dxf"), kTwoLines);
  test::WriteFile(dir.File("src/sub/plan.dxf"), kOneShape);
  // out/sub/plan.krd is out/plan.krd under a second name.
  ASSERT_EQ(::symlink(".", dir.File("out/sub").c_str()), 0);
  for (const char* jobs : {"1", "2"}) {
    ::unlink(dir.File("out/plan.krd").c_str());
    auto result = RunCli({"convert-dir", "--settings", Settings(dir), "--keep-going", "--recursive", "--jobs",
                          jobs, dir.File("src"), dir.File("out")});
    EXPECT_EQ(result.exitCode, 1) << jobs;
    // Named by the file that came first, whichever worker that was.
    EXPECT_EQ(Count(result.err, "plan.krd is already the target of " + dir.File("src/plan.dxf") + "; ") +
                  Count(result.err, "plan.krd is already the target of " + dir.File("src/sub/plan.dxf") + "; "),
              1)
        << result.err;
    // Whichever worker came first, its result is there and whole.
    int elements = ElementsOf(dir.File("out/plan.krd"));
    EXPECT_TRUE(elements == 2 || elements == 0) << elements;
    if (std::string(jobs) == "1") {
      EXPECT_EQ(elements, 2);
    }
  }
}

}  // namespace
}  // namespace dxfkrd
