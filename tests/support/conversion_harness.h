// Test support: temporary directories, DXF texts built from groups, and a
// conversion of a DXF text into a parsed KRD file in one call.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "krd/krd_reader.h"
#include "reader/conversion_state.h"
#include "reader/conversion_ui.h"
#include "settings/conversion_settings.h"

namespace dxfkrd::test {

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Names of the entries in the directory, sorted.
  std::vector<std::string> Entries() const;

 private:
  std::string path_;
};

// Names of the entries in a directory, sorted (empty when it cannot be read).
std::vector<std::string> DirectoryEntries(const std::string& directory);

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
// Reads the KRD file at path and parses it (a missing file reads as empty).
KrdReadResult ReadKrd(const std::string& path, KrdFile& krd);
bool FileExists(const std::string& path);
std::string TestDataPath(const std::string& name);

// A DXF text from (code, value) groups, each line ended by `lineEnd`.
using Group = std::pair<int, std::string>;
std::string DxfText(const std::vector<Group>& groups, const std::string& lineEnd = "\n");

// A whole drawing: the given ENTITIES groups inside an ENTITIES section,
// then 0 EOF. Optional groups of other sections go before it.
std::string DrawingWithEntities(const std::vector<Group>& entities,
                                const std::vector<Group>& before = {});

// Calendar fields of a date and time (month 1 to 12; weekday 0 = Sunday,
// only as far as a test needs it).
std::tm CalendarTime(int year, int month, int day, int hour, int minute, int second = 0,
                     int weekday = 0);

// The same date and time as UTC seconds.
std::time_t UtcTime(int year, int month, int day, int hour, int minute, int second = 0);

// Tuesday 3 March 1998, 9.05: "Dienstag, 3. März 1998, 9.05 Uhr".
std::tm FixedTestTime();

// A user interface that records what the conversion shows.
class RecordingUi : public ConversionUi {
 public:
  bool TakeProgressTick() override { return ticks; }
  void UpdateProgress(int32_t dxfLineCount) override { progress.push_back(dxfLineCount); }
  // Answers as a box does when Enter is pressed: with the default button,
  // or 0 (no button) when the position names none.
  int ShowAlert(const std::string& text, int button1, int button2, int button3,
                int defaultButtonPosition) override {
    alerts.push_back(text);
    buttons.push_back({button1, button2, button3, defaultButtonPosition});
    return ButtonAtPosition(button1, button2, button3, defaultButtonPosition);
  }

  struct Buttons {
    int button1, button2, button3, defaultPosition;
  };
  bool ticks = false;
  std::vector<int32_t> progress;
  std::vector<std::string> alerts;
  std::vector<Buttons> buttons;  // of each alert
};

struct ConversionOutcome {
  int result = 0;
  uint16_t status = 0;
  int32_t lastLine = 0;
  std::vector<uint8_t> bytes;  // the KRD file, empty when none was written
  KrdFile krd;
  KrdReadResult parsed;
  std::vector<std::string> alerts;
  std::vector<RecordingUi::Buttons> buttons;  // of each alert
  std::vector<int32_t> progress;              // a tick was pending at every poll
  std::vector<std::string> filesLeft;         // directory entries after the run
  ReadOverCounts readOver;                    // the entity kinds read over
};

// Converts a DXF text in a fresh directory (drawing.dxf into drawing.krd)
// with a fixed clock. When files is given, the run goes through it; modern
// switches on the reading mode for later releases (--modern).
ConversionOutcome ConvertDxf(const std::string& dxf,
                             const ConversionSettings& settings = DefaultSettings(),
                             FileLayer* files = nullptr, bool modern = false);

// Bytes as a string, for comparisons with readable diffs.
std::string Hexdump(const std::vector<uint8_t>& bytes, std::size_t from = 0,
                    std::size_t count = SIZE_MAX);

}  // namespace dxfkrd::test
