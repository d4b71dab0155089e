// Test support.
#include "support/conversion_harness.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "conversion/conversion_run.h"

namespace dxfkrd::test {

// Gives tests the scaffolding of a conversion: scratch directories, file helpers, DXF text
// builders, fixed times and a conversion in one call. ConvertDxf ties them together. It writes the
// text into a fresh directory, runs ConvertFile on a state that has a recording user interface and
// a fixed clock, and copies the state, the recordings and the parsed target into the outcome
// before the directory is removed.
TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "dxfkrd-test-XXXXXX").string();
  // mkdtemp replaces the X characters in place and needs a terminated string, hence a writable
  // copy with its own zero byte.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = buffer.data();
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Give back write permission that a test may have taken away.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> TempDir::Entries() const { return DirectoryEntries(path_); }

std::vector<std::string> DirectoryEntries(const std::string& directory) {
  std::vector<std::string> names;
  std::error_code error;
  // A directory that cannot be opened sets error and gives the end iterator instead of throwing,
  // so the loop is skipped.
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

KrdReadResult ReadKrd(const std::string& path, KrdFile& krd) {
  std::string bytes = ReadFile(path);
  return ParseKrd(std::vector<uint8_t>(bytes.begin(), bytes.end()), krd);
}

bool FileExists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

std::string TestDataPath(const std::string& name) { return std::string(DXFKRD_TEST_DATA_DIR) + "/" + name; }

std::string DxfText(const std::vector<Group>& groups, const std::string& lineEnd) {
  std::string text;
  for (const auto& [code, value] : groups) {
    text += std::to_string(code) + lineEnd + value + lineEnd;
  }
  return text;
}

std::string DrawingWithEntities(const std::vector<Group>& entities, const std::vector<Group>& before) {
  std::vector<Group> groups = before;
  groups.push_back({0, "SECTION"});
  groups.push_back({2, "ENTITIES"});
  groups.insert(groups.end(), entities.begin(), entities.end());
  groups.push_back({0, "ENDSEC"});
  groups.push_back({0, "EOF"});
  return DxfText(groups);
}

std::tm CalendarTime(int year, int month, int day, int hour, int minute, int second, int weekday) {
  std::tm time{};
  // tm counts years from 1900 and months from 0, so March 1998 is stored as 98 and 2.
  time.tm_year = year - 1900;
  time.tm_mon = month - 1;
  time.tm_mday = day;
  time.tm_wday = weekday;
  time.tm_hour = hour;
  time.tm_min = minute;
  time.tm_sec = second;
  return time;
}

std::time_t UtcTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm fields = CalendarTime(year, month, day, hour, minute, second);
  // timegm takes the fields as UTC, so the result does not depend on the time zone of the machine,
  // as it would with mktime.
  return ::timegm(&fields);
}

std::tm FixedTestTime() { return CalendarTime(1998, 3, 3, 9, 5, 0, 2); }

ConversionOutcome ConvertDxf(const std::string& dxf, const ConversionSettings& settings, FileLayer* files,
                             bool modern) {
  TempDir dir;
  WriteFile(dir.File("drawing.dxf"), dxf);
  auto cs = std::make_unique<ConversionState>();
  RecordingUi ui;
  ui.ticks = true;
  cs->ui = &ui;
  // Without a layer from the caller the state keeps the one it was made with.
  if (files != nullptr) cs->files = files;
  cs->fixedTime = FixedTestTime();
  cs->modern.enabled = modern;
  cs->sourcePath = dir.File("drawing.dxf");
  cs->targetPath = dir.File("drawing.krd");
  ConversionOutcome outcome;
  outcome.result = ConvertFile(*cs, settings);
  outcome.status = cs->conversionStatus;
  outcome.lastLine = cs->dxfLineCount;
  outcome.alerts = ui.alerts;
  outcome.buttons = ui.buttons;
  outcome.progress = ui.progress;
  outcome.readOver = cs->readOver;
  // When no target was written, bytes, krd and parsed keep their defaults.
  if (FileExists(cs->targetPath)) {
    std::string bytes = ReadFile(cs->targetPath);
    outcome.bytes.assign(bytes.begin(), bytes.end());
    outcome.parsed = ParseKrd(outcome.bytes, outcome.krd);
  }
  // The list includes drawing.dxf itself, so a run that cleans up leaves that name and at most the
  // target.
  outcome.filesLeft = dir.Entries();
  return outcome;
}

std::string Hexdump(const std::vector<uint8_t>& bytes, std::size_t from, std::size_t count) {
  std::string out;
  // SIZE_MAX means up to the end and is handled apart, because from + count would wrap around: 16
  // + SIZE_MAX is 15.
  std::size_t end = count == SIZE_MAX ? bytes.size() : std::min(bytes.size(), from + count);
  for (std::size_t i = from; i < end; ++i) {
    char text[8];
    // Rows of 16 are counted from the start of the dump, not of the data: from 5, the first row
    // ends after byte 20.
    std::snprintf(text, sizeof text, "%02X%s", bytes[i], (i - from) % 16 == 15 ? "\n" : " ");
    out += text;
  }
  return out;
}

}  // namespace dxfkrd::test
