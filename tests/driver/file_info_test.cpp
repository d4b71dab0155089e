// FormatFileTime with its '#' templates, and what the file information
// shows of the drafting program's file kinds.
#include "driver/file_info.h"

#include <gtest/gtest.h>

#include <sys/time.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "support/conversion_harness.h"

namespace dxfkrd {
namespace {

// Runs the tests in UTC, so that the calendar fields are known.
class FileTimeTest : public ::testing::Test {
 protected:
  // Runs before each test of this fixture. The old TZ value is copied into a string at once,
  // because the pointer from getenv may no longer hold it after setenv changes the environment.
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    saved_ = tz != nullptr ? tz : "";
    // An unset TZ and an empty one both leave saved_ empty, so this flag alone tells them apart.
    hadTz_ = tz != nullptr;
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
  void TearDown() override {
    // Writing an empty TZ back where there was none would be a different setting, hence the
    // separate unsetenv. The closing tzset makes the C library take up the restored zone for tests
    // that follow.
    if (hadTz_) {
      ::setenv("TZ", saved_.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

  static std::time_t At(int year, int month, int day, int hour, int minute, int second = 0) {
    return test::UtcTime(year, month, day, hour, minute, second);
  }

 private:
  std::string saved_;
  bool hadTz_ = false;
};

TEST_F(FileTimeTest, Templates) {
  std::time_t march = At(1994, 3, 1, 14, 5, 9);
  EXPECT_EQ(FormatFileTime(march, kFileDateTemplate), "Tuesday, March 1 1994");
  EXPECT_EQ(FormatFileTime(march, kFileTimeTemplate), "2:05 pm");
  EXPECT_EQ(FormatFileTime(march, "#d.#o.#y"), "1.3.94");
  EXPECT_EQ(FormatFileTime(march, "#h:#m h"), "14:05 h");
  EXPECT_EQ(FormatFileTime(march, "#o/#d/#Y"), "3/1/1994");
  // A doubled '#' gives one '#', so the first "s" is plain text; the unknown letter x stays
  // without its '#', and a lone '#' at the end vanishes.
  EXPECT_EQ(FormatFileTime(march, "##s=#s #x#"), "#s=09 x");
  // Hour 0 becomes 12 am, and the two-digit year keeps its leading zero.
  EXPECT_EQ(FormatFileTime(At(2005, 6, 5, 0, 30), "#y #a:#m #p"), "05 12:30 am");
  EXPECT_EQ(FormatFileTime(At(2005, 6, 5, 12, 0), kFileTimeTemplate), "12:00 pm");
  EXPECT_EQ(FormatFileTime(At(2005, 6, 5, 9, 7), kFileTimeTemplate), "9:07 am");
  EXPECT_EQ(FormatFileTime(At(2005, 6, 5, 23, 7), "#a #D #O"), "11 Sunday June");
  EXPECT_EQ(FormatFileTime(march, ""), "");
  EXPECT_EQ(FormatFileTime(march, std::string(300, 'x')).size(), 255u);
}

// Builds a full header of NUL bytes with a different text in each 64-byte field from offset 26 on,
// then cuts it to the wanted size. The texts show which offset a reported value was read from.
std::string Header(const char* identification, std::size_t size) {
  std::string bytes(kDrawingHeaderSize, '\0');
  std::memcpy(bytes.data(), identification, std::strlen(identification));
  // Replaces as many bytes as the text has, so the string keeps its length and the later offsets
  // stay valid.
  auto put = [&bytes](std::size_t offset, const std::string& text) { bytes.replace(offset, text.size(), text); };
  put(26, "Title");
  put(90, "Theme");
  put(154, std::string(64, 'C'));  // no NUL in the field: cut at 63
  put(218, "created");
  put(282, "editor");
  put(346, "edited");
  put(410, "comment");
  return bytes.substr(0, size);
}

TEST_F(FileTimeTest, FileKindsAndHeaderTexts) {
  auto classify = [](const std::string& bytes, FileHeaderTexts& texts) {
    return ClassifyFileHeader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), texts);
  };
  FileHeaderTexts texts;
  std::string drawing = Header("Corvanteworks NPX 3.00", kDrawingHeaderSize);
  // The identification fills bytes 0 to 21 and byte 22 is still NUL, so this changes only the byte
  // behind it.
  drawing[23] = 'x';  // ignored, counts as the end
  ASSERT_EQ(classify(drawing, texts), FileInfoKind::kDrawing);
  EXPECT_EQ(texts.title, "Title");
  EXPECT_EQ(texts.creator, std::string(63, 'C'));
  EXPECT_EQ(texts.lastEditor, "editor");
  EXPECT_EQ(texts.lastEditionTime, "edited");
  EXPECT_EQ(texts.comment, "comment");
  EXPECT_EQ(classify(Header("Corvanteworks NPY 3.00", kDrawingHeaderSize), texts), FileInfoKind::kDrawing);

  // The short form: the comment follows the creation time.
  ASSERT_EQ(classify(Header("Corvanteworks NPW 0.33", kShortHeaderSize), texts), FileInfoKind::kShort);
  EXPECT_EQ(texts.creationTime, "created");
  // Header puts "editor" at offset 282, which the short form reads as its comment.
  EXPECT_EQ(texts.comment, "editor");
  // The same texts object held "editor" here after the drawing above, so classifying must also
  // clear the fields a short header lacks.
  EXPECT_EQ(texts.lastEditor, "");
  EXPECT_EQ(classify(Header("Corvanteworks NPZ 0.33", kShortHeaderSize), texts), FileInfoKind::kShort);

  // Near misses: the identification without the fields, one byte too few, a lower-case first
  // letter, and a version that lacks its last digit.
  EXPECT_EQ(classify(Header("Corvanteworks NPX 3.00", 26), texts), FileInfoKind::kPlain);
  EXPECT_EQ(classify(Header("Corvanteworks NPX 3.00", kDrawingHeaderSize - 1), texts), FileInfoKind::kPlain);
  EXPECT_EQ(classify(Header("corvanteworks NPX 3.00", kDrawingHeaderSize), texts), FileInfoKind::kPlain);
  EXPECT_EQ(classify(Header("Corvanteworks NPX 3.0", kDrawingHeaderSize), texts), FileInfoKind::kPlain);
  EXPECT_EQ(classify("short", texts), FileInfoKind::kPlain);
}

TEST_F(FileTimeTest, ReadFileInfo) {
  test::TempDir dir;
  test::WriteFile(dir.File("plan.dxf"), std::string(1234, 'x'));
  // The second entry is the modification time, the one read back below; the first is the access
  // time.
  struct timeval times[2] = {{At(1994, 3, 1, 14, 5), 0}, {At(1994, 3, 1, 14, 5), 0}};
  ASSERT_EQ(::utimes(dir.File("plan.dxf").c_str(), times), 0);
  FileInfo info;
  ASSERT_EQ(ReadFileInfo(dir.File("plan.dxf"), info), FileInfoRead::kRead);
  EXPECT_EQ(FileLengthText(info.size), "1234 bytes");
  EXPECT_EQ(FormatFileTime(info.modified, kFileDateTemplate), "Tuesday, March 1 1994");
  EXPECT_EQ(info.kind, FileInfoKind::kPlain);
  EXPECT_EQ(ReadFileInfo(dir.File("none"), info), FileInfoRead::kCannotOpen);
  EXPECT_EQ(ReadFileInfo(dir.path(), info), FileInfoRead::kCannotOpen);
}

}  // namespace
}  // namespace dxfkrd
