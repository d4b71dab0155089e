// Finding the release a drawing's header names: only Release 13 and later
// count, only in a HEADER that is the first section, and the search stops
// at the end of that section.
#include "driver/drawing_release.h"

#include <gtest/gtest.h>

#include <string>

#include "support/conversion_harness.h"

namespace dxfkrd {
namespace {

TEST(DrawingRelease, OnlyLaterReleasesInTheFirstHeader) {
  struct Case {
    const char* name;
    std::string text;
    const char* release;
  };
  const std::string header = "  0\nSECTION\n  2\nHEADER\n";
  const Case cases[] = {
      {"R13", header + "  9\n$ACADVER\n  1\nAC1012\n  0\nENDSEC\n", "AC1012"},
      {"R2000 after a comment, CRLF", "999\r\nmade by hand\r\n  0\r\nSECTION\r\n  2\r\nHEADER\r\n  9\r\n"
                                      "$INSBASE\r\n 10\r\n0.0\r\n  9\r\n$ACADVER\r\n  1\r\nAC1015\r\n",
       "AC1015"},
      {"R12", header + "  9\n$ACADVER\n  1\nAC1009\n  0\nENDSEC\n", ""},
      {"no release", header + "  9\n$INSBASE\n 10\n0.0\n  0\nENDSEC\n", ""},
      {"after the header", header + "  0\nENDSEC\n  9\n$ACADVER\n  1\nAC1015\n", ""},
      {"not the first section", "  0\nSECTION\n  2\nENTITIES\n  9\n$ACADVER\n  1\nAC1015\n", ""},
      {"value of another code", header + "  9\n$ACADVER\n  3\nAC1015\n", ""},
      {"cut off", header + "  9\n$ACADVER\n  1\nAC1015", ""},
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    std::string path = dir.File("drawing.dxf");
    test::WriteFile(path, c.text);
    EXPECT_EQ(LaterReleaseOf(path), c.release) << c.name;
  }
  EXPECT_EQ(LaterReleaseOf(dir.File("missing.dxf")), "");
  EXPECT_EQ(LaterReleaseOf(dir.path()), "");
}

}  // namespace
}  // namespace dxfkrd
