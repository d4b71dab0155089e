// The settings file: where it lies, what loading accepts and reports, and
// that saving writes exactly the record or leaves the old file as it was.
#include "settings/settings_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "support/conversion_harness.h"
#include "support/faulty_files.h"

namespace dxfkrd {
namespace {

using test::TempDir;

struct RecordingMessages : FileMessageUi {
  int ShowFileMessage(const std::string& path, int kind) override {
    shown.push_back(FileMessageText(kind, path));
    kinds.push_back(kind);
    return 2;
  }
  std::vector<std::string> shown;
  std::vector<int> kinds;
};

// Records are compared as bytes, which covers the magic and the unused end of the font field as
// well as the values.
std::string RecordOf(const ConversionSettings& s) {
  SettingsBytes bytes = EncodeSettings(s);
  return std::string(bytes.begin(), bytes.end());
}

TEST(SettingsFilePath, UserConfigurationUnlessAPortableCopyLiesBesideTheProgram) {
  TempDir dir;
  // A writable program directory without a settings file of its own does
  // not draw the settings there.
  EXPECT_EQ(SettingsFilePath(dir.path(), "/cfg", "/home/ann"), "/cfg/dxfkrd/DXF_KRD.NPZ");
  // A configuration directory counts only if its path is absolute; otherwise the path is built
  // from the home directory, with or without a slash at its end.
  EXPECT_EQ(SettingsFilePath(dir.path(), "relative", "/home/ann"), "/home/ann/.config/dxfkrd/DXF_KRD.NPZ");
  EXPECT_EQ(SettingsFilePath(dir.path(), nullptr, "/home/ann/"), "/home/ann/.config/dxfkrd/DXF_KRD.NPZ");
  EXPECT_EQ(LocateSettingsFile(dir.path(), "/cfg", nullptr).place, SettingsPlace::kUserConfiguration);
  EXPECT_EQ(SettingsFilePath("", "", nullptr), "");
  EXPECT_EQ(LocateSettingsFile("", "", nullptr).place, SettingsPlace::kUnknown);
  // An empty file is enough: its presence decides the place, not its content.
  test::WriteFile(dir.File("DXF_KRD.NPZ"), "");
  SettingsLocation portable = LocateSettingsFile(dir.path(), "/cfg", "/home/ann");
  EXPECT_EQ(portable.path, dir.File("DXF_KRD.NPZ"));
  EXPECT_EQ(portable.place, SettingsPlace::kPortableCopy);
}

TEST(SettingsFilePath, InstalledProgramKeepsItsSettingsWithTheUser) {
  // A writable installation directory (root runs the program) is passed
  // over, unless a settings file already lies there (a portable copy).
  TempDir dir;
  std::string bin = dir.File("bin");
  ASSERT_EQ(::mkdir(bin.c_str(), 0700), 0);
  EXPECT_EQ(SettingsFilePath(bin, "/cfg", "/home/ann"), "/cfg/dxfkrd/DXF_KRD.NPZ");
  test::WriteFile(bin + "/DXF_KRD.NPZ", "");
  EXPECT_EQ(SettingsFilePath(bin, "/cfg", "/home/ann"), bin + "/DXF_KRD.NPZ");
}

TEST(LoadSettings, AcceptsWhatTheRulesAllow) {
  TempDir dir;
  ConversionSettings written = DefaultSettings();
  // Values other than the defaults show that the loaded record really comes from the file.
  written.pageFormat = 3;
  written.otherUnitMm = 2.5;
  std::string record = RecordOf(written);
  std::string byte23 = record;
  byte23[23] = 'Z';
  // Byte 23, the last of the magic, may hold anything, but the loaded record has it as zero again,
  // hence the comparison with the unchanged record below. Bytes after the first 116 are ignored.
  const std::pair<const char*, std::string> files[] = {
      {"exact.npz", record}, {"byte23.npz", byte23}, {"longer.npz", record + "trailing bytes"}};
  for (const auto& [name, bytes] : files) {
    test::WriteFile(dir.File(name), bytes);
    ConversionSettings loaded = DefaultSettings();
    RecordingMessages messages;
    EXPECT_EQ(LoadSettings(dir.File(name), loaded, messages), 1) << name;
    EXPECT_EQ(RecordOf(loaded), record) << name;
    EXPECT_TRUE(messages.shown.empty()) << name;
  }
  RecordingMessages messages;
  ConversionSettings loaded = DefaultSettings();
  EXPECT_EQ(LoadSettings(dir.File("missing.npz"), loaded, messages), 0);
  EXPECT_TRUE(messages.shown.empty());  // a missing file is not reported
}

TEST(LoadSettings, FaultyFilesAreReportedAndLeaveTheRecord) {
  TempDir dir;
  std::string record = RecordOf(DefaultSettings());
  // Overwrites as many bytes as it is given, so the record keeps its length and a refusal is due
  // to the changed field alone.
  auto with = [&record](std::size_t offset, std::string bytes) {
    std::string r = record;
    r.replace(offset, bytes.size(), bytes);
    return r;
  };
  // Each file has one fault. Format 39 is just past the last table index, 38, and 32 letters fill
  // the font field without room for a NUL. The two-byte values need an explicit length, since a
  // zero byte would otherwise end the string.
  const std::pair<const char*, std::string> files[] = {
      {"short.npz", record.substr(0, 115)},
      {"version.npz", with(19, "2")},
      {"nonul.npz", with(22, "X")},
      {"format.npz", with(24, std::string("\x27\x00", 2))},       // 39
      {"orientation.npz", with(26, std::string("\x03\x00", 2))},  // 3
      {"origin.npz", with(28, std::string("\xFF\xFF", 2))},       // -1
      {"unit.npz", with(30, std::string("\x03\x00", 2))},
      {"font.npz", with(80, std::string(32, 'F'))},
  };
  for (const auto& [name, bytes] : files) {
    test::WriteFile(dir.File(name), bytes);
    ConversionSettings loaded = DefaultSettings();
    // 7 is neither the default nor a value in the files, so even a partly loaded record would be
    // noticed.
    loaded.pageFormat = 7;
    RecordingMessages messages;
    EXPECT_EQ(LoadSettings(dir.File(name), loaded, messages), 0) << name;
    EXPECT_EQ(loaded.pageFormat, 7) << name;
    ASSERT_EQ(messages.kinds, std::vector<int>{kFileIsFaulty}) << name;
    EXPECT_EQ(messages.shown[0], "The file\n" + dir.File(name) + "\nis faulty.");
    EXPECT_EQ(test::ReadFile(dir.File(name)), bytes) << name;  // nothing is lost
  }
}

TEST(SaveSettings, WritesTheRecordWithItsMagicAndLoadsBack) {
  TempDir dir;
  std::string path = dir.File("DXF_KRD.NPZ");
  test::WriteFile(path, "an older, longer file that must be replaced completely by the new record");
  ::chmod(path.c_str(), 0640);
  ConversionSettings s = DefaultSettings();
  // Saving must put the magic right in the file and in the caller's record too: encoding copies
  // the magic as it stands, so the comparison with RecordOf(s) below fails if s keeps these
  // letters.
  s.magic[0] = 'X';
  s.magic[23] = 'Y';
  s.inheritByBlocks = 1;
  RecordingMessages messages;
  ASSERT_EQ(SaveSettings(path, s, messages), 1);
  EXPECT_TRUE(messages.shown.empty());
  std::string bytes = test::ReadFile(path);
  ASSERT_EQ(bytes.size(), kSettingsRecordSize);
  EXPECT_EQ(bytes.substr(0, 24), std::string("Varn DXF->KRD NPZ 1.10\0\0", 24));
  EXPECT_EQ(bytes, RecordOf(s));
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The replaced file's permissions carry over to the new one.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // No temporary file may stay behind.
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"DXF_KRD.NPZ"});
  ConversionSettings loaded;
  ASSERT_EQ(LoadSettings(path, loaded, messages), 1);
  EXPECT_EQ(RecordOf(loaded), bytes);
}

TEST(SaveSettings, FailuresAreReportedAndLoseNothing) {
  TempDir dir;
  std::string path = dir.File("DXF_KRD.NPZ");
  const std::string old = "the previous settings";
  ConversionSettings s = DefaultSettings();

  // A regular file in the place of a directory makes creation fail, even for root, whom permission
  // bits would not stop.
  test::WriteFile(dir.File("plain"), "");
  RecordingMessages cannotCreate;
  EXPECT_EQ(SaveSettings(dir.File("plain/DXF_KRD.NPZ"), s, cannotCreate), 0);
  ASSERT_EQ(cannotCreate.shown.size(), 1u);
  EXPECT_EQ(cannotCreate.shown[0], "The file\n" + dir.File("plain/DXF_KRD.NPZ") + "\ncannot be created.");

  struct Fault {
    const char* what;
    void (*arm)(test::FaultyFiles&);
    int kind;
  };
  // A failed close counts as a write error because the system may report a failed write only then.
  // A failed rename is reported as a file that cannot be created: the data was written, but never
  // arrived under its final name.
  const Fault faults[] = {
      {"short write", [](test::FaultyFiles& f) { f.shortWriteNumber = 1; }, kFileWriteError},
      {"close", [](test::FaultyFiles& f) { f.failClose = true; }, kFileWriteError},
      {"create", [](test::FaultyFiles& f) { f.failCreateNumber = 1; }, kFileCannotBeCreated},
      {"rename", [](test::FaultyFiles& f) { f.failRename = true; }, kFileCannotBeCreated},
  };
  for (const Fault& fault : faults) {
    // Written anew for each fault, so that every case starts from the old content.
    test::WriteFile(path, old);
    test::FaultyFiles files;
    fault.arm(files);
    RecordingMessages messages;
    EXPECT_EQ(SaveSettings(path, s, messages, files), 0) << fault.what;
    EXPECT_EQ(messages.kinds, std::vector<int>{fault.kind}) << fault.what;
    EXPECT_EQ(test::ReadFile(path), old) << fault.what;
    // The entry named plain is the file made above; anything more would be a leftover of the
    // failed save.
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"DXF_KRD.NPZ", "plain"})) << fault.what;
  }
  RecordingMessages messages;
  // The same path and record succeed without a fault, so the failures above came from the faults
  // alone.
  ASSERT_EQ(SaveSettings(path, s, messages), 1);
  EXPECT_EQ(FileMessageText(kFileWriteError, "DXF_KRD.NPZ"),
            "Error writing to file\nDXF_KRD.NPZ\n\nDiskette/harddisk full?");
}

TEST(CreateSettingsDirectory, MakesMissingParents) {
  TempDir dir;
  // Neither config nor dxfkrd exists yet. The argument is the path of the file, and the
  // directories above it are what gets created.
  std::string path = dir.File("config/dxfkrd/DXF_KRD.NPZ");
  ASSERT_TRUE(CreateSettingsDirectory(path));
  struct stat st;
  ASSERT_EQ(::stat(dir.File("config/dxfkrd").c_str(), &st), 0);
  // The settings directory is open to its owner only.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  test::WriteFile(dir.File("plain"), "");
  EXPECT_FALSE(CreateSettingsDirectory(dir.File("plain/dxfkrd/DXF_KRD.NPZ")));
}

}  // namespace
}  // namespace dxfkrd
