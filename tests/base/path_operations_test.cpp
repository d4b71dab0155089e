// SplitPath, FileNamePart and ReplaceExtension on DOS-form and POSIX paths.
#include "base/path_operations.h"

#include <gtest/gtest.h>

namespace dxfkrd {
namespace {

// The directory keeps its closing separator, so directory and name joined give back the whole
// path. The mode changes the case of both parts, not of the name alone.
TEST(SplitPath, DosAndPosixPaths) {
  struct Case {
    const char* path;
    PathCase mode;
    const char* directory;
    const char* name;
  };
  // With a drive and no separator, "c:plan.dxf" is cut after three characters, where the root of
  // "c:\plan.dxf" would end, and gives "c:p" and "lan.dxf".
  const Case cases[] = {
      {"C:\\DXF\\Plan.Dxf", PathCase::kLower, "c:\\dxf\\", "plan.dxf"},
      {"C:\\DXF\\Plan.Dxf", PathCase::kUpper, "C:\\DXF\\", "PLAN.DXF"},
      {"c:\\dxf\\plan.dxf", PathCase::kKeep, "c:\\dxf\\", "plan.dxf"},
      {"c:\\plan.dxf", PathCase::kKeep, "c:\\", "plan.dxf"},
      {"c:plan.dxf", PathCase::kKeep, "c:p", "lan.dxf"},
      {"c:/dxf/plan.dxf", PathCase::kKeep, "c:/dxf/", "plan.dxf"},
      {"/home/Ann/Plan.dxf", PathCase::kKeep, "/home/Ann/", "Plan.dxf"},
      {"/home/Ann/Plan.dxf", PathCase::kLower, "/home/ann/", "plan.dxf"},
      {"/plan.dxf", PathCase::kKeep, "/", "plan.dxf"},
      {"dir/", PathCase::kKeep, "dir/", ""},
      {"plan.dxf", PathCase::kKeep, "", "plan.dxf"},
      {"", PathCase::kKeep, "", ""},
      {"/Zeichnungen/Über.dxf", PathCase::kUpper, "/ZEICHNUNGEN/", "ÜBER.DXF"},
  };
  for (const Case& c : cases) {
    PathParts parts = SplitPath(c.path, c.mode);
    EXPECT_EQ(parts.directory, c.directory) << c.path;
    EXPECT_EQ(parts.name, c.name) << c.path;
  }
}

TEST(FileNamePart, NameBehindTheLastSeparator) {
  EXPECT_EQ(FileNamePart("c:\\dxf\\plan.dxf", PathCase::kUpper), "PLAN.DXF");
  EXPECT_EQ(FileNamePart("plan.dxf", PathCase::kUpper), "PLAN.DXF");
  // Here the colon does not separate: the same path that SplitPath cuts after three characters
  // stays whole.
  EXPECT_EQ(FileNamePart("c:plan.dxf", PathCase::kUpper), "C:PLAN.DXF");
  EXPECT_EQ(FileNamePart("/tmp/Ärger.dxf", PathCase::kUpper), "ÄRGER.DXF");
  // The multiplication sign lies among the capital letters of Latin-1 but has no small form.
  // Lowering it by the usual distance of 32 would make it a division sign.
  EXPECT_EQ(FileNamePart("/tmp/ÄRGER×2.DXF", PathCase::kLower), "ärger×2.dxf");
  EXPECT_EQ(FileNamePart("/tmp/Plan.dxf", PathCase::kKeep), "Plan.dxf");
  EXPECT_EQ(FileNamePart("a\\b", PathCase::kKeep), "b");
  EXPECT_EQ(FileNamePart("", PathCase::kKeep), "");
}

// Only the last dot behind the last separator starts an extension, and not when it is the first
// character of the name. An empty extension takes the dot away too.
TEST(ReplaceExtension, DotsInDirectoriesAndLeadingDots) {
  EXPECT_EQ(ReplaceExtension("c:\\a.b\\plan", "krd"), "c:\\a.b\\plan.krd");
  EXPECT_EQ(ReplaceExtension("c:\\dxf\\plan.dxf", ""), "c:\\dxf\\plan");
  EXPECT_EQ(ReplaceExtension("plan.dxf", "krd"), "plan.krd");
  EXPECT_EQ(ReplaceExtension("plan", "krd"), "plan.krd");
  EXPECT_EQ(ReplaceExtension("/a.b/Plan.V2.DXF", "krd"), "/a.b/Plan.V2.krd");
  EXPECT_EQ(ReplaceExtension("c:plan", "krd"), "c:plan.krd");
  EXPECT_EQ(ReplaceExtension(".profile", "krd"), ".profile.krd");
}

// The extension is given without its dot, but the name must have one: "plandxf" and a bare "dxf"
// do not match.
TEST(HasExtensionIgnoringCase, MaskMatch) {
  EXPECT_TRUE(HasExtensionIgnoringCase("A.DXF", "dxf"));
  EXPECT_TRUE(HasExtensionIgnoringCase("plan.v2.Dxf", "dxf"));
  EXPECT_FALSE(HasExtensionIgnoringCase("plandxf", "dxf"));
  EXPECT_FALSE(HasExtensionIgnoringCase("plan.dxf.bak", "dxf"));
  EXPECT_FALSE(HasExtensionIgnoringCase("dxf", "dxf"));
}

}  // namespace
}  // namespace dxfkrd
