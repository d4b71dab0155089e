// Fuzz target: the settings loader on any file content, on the in-memory
// file layer. Checks:
// - every handle is closed, and a faulty file is reported once;
// - a record that was not loaded leaves the settings as they were;
// - a loaded record has the magic and values in range, encodes back to the
//   file's first 116 bytes (byte 23 as 0), saves and loads again to the
//   same bytes, leaving no temporary file;
// - a small drawing converts under every record that loads (with the
//   checks of ConvertAndCheck).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "conversion_check.h"
#include "memory_files.h"
#include "settings/conversion_settings.h"
#include "settings/settings_file.h"

namespace {

constexpr char kPath[] = "/cfg/DXF_KRD.NPZ";
constexpr char kSavedPath[] = "/cfg/saved/DXF_KRD.NPZ";

// Every kind of element, in a few lines.
constexpr char kDrawing[] =
    "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLTYPE\n70\n1\n0\nLTYPE\n2\nDASHED\n73\n2\n49\n0.5\n49\n-0.25\n"
    "0\nENDTAB\n0\nTABLE\n2\nLAYER\n70\n1\n0\nLAYER\n2\nL1\n70\n0\n62\n3\n6\nDASHED\n0\nENDTAB\n0\nENDSEC\n"
    "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB\n10\n1\n20\n1\n0\nATTDEF\n8\n0\n10\n0\n20\n0\n40\n1\n1\nv\n2\nT\n"
    "0\nLINE\n8\nL1\n10\n0\n20\n0\n11\n5\n21\n5\n0\nENDBLK\n0\nENDSEC\n"
    "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n100\n21\n50\n"
    "0\nCIRCLE\n8\nL1\n10\n5\n20\n5\n40\n2.5\n"
    "0\nARC\n8\n0\n10\n5\n20\n5\n40\n2\n50\n10\n51\n200\n"
    "0\nTEXT\n8\n0\n10\n1\n20\n1\n40\n3.5\n1\nTitle %%d\n50\n30\n"
    "0\nPOLYLINE\n8\n0\n66\n1\n40\n0.5\n0\nVERTEX\n8\n0\n10\n0\n20\n0\n42\n1\n0\nVERTEX\n8\n0\n10\n10\n20\n0\n"
    "0\nSEQEND\n0\nINSERT\n8\n0\n2\nB\n10\n20\n20\n20\n41\n2\n42\n2\n50\n45\n66\n1\n"
    "0\nATTRIB\n8\n0\n10\n0\n20\n0\n40\n1\n1\nvalue\n2\nT\n0\nSEQEND\n"
    "0\nSOLID\n8\n0\n10\n0\n20\n0\n11\n1\n21\n0\n12\n0\n22\n1\n13\n1\n23\n1\n0\nENDSEC\n0\nEOF\n";

class CountingFileUi : public dxfkrd::FileMessageUi {
 public:
  int ShowFileMessage(const std::string&, int kind) override {
    ++shown;
    lastKind = kind;
    return 2;
  }
  int shown = 0;
  int lastKind = -1;
};

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "fuzz_settings: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace dxfkrd;
  fuzz::MemoryFiles files;
  files.Put(kPath, data, size);
  CountingFileUi ui;
  ConversionSettings settings = DefaultSettings();
  const SettingsBytes before = EncodeSettings(settings);

  int loaded = LoadSettings(kPath, settings, ui, files);
  files.CheckAllClosed();
  if (loaded != 1) {
    if (EncodeSettings(settings) != before) Broken("a record that was not loaded changed the settings");
    if (ui.shown != 1 || ui.lastKind != kFileIsFaulty) Broken("a faulty file was not reported once");
    return 0;
  }
  if (ui.shown != 0) Broken("a loaded file was reported");
  if (size < kSettingsRecordSize) Broken("a short file was loaded");
  if (!HasSettingsMagic(settings) || !SettingsValuesInRange(settings)) Broken("loaded record out of range");
  SettingsBytes expected;
  std::memcpy(expected.data(), data, expected.size());
  expected[23] = 0;
  if (EncodeSettings(settings) != expected) Broken("the loaded record does not encode to the file's bytes");

  if (SaveSettings(kSavedPath, settings, ui, files) != 1) Broken("saving to memory failed");
  files.CheckAllClosed();
  if (files.Files().size() != 2) Broken("saving left another file");
  const std::vector<uint8_t>& saved = files.Files().at(kSavedPath);
  if (saved.size() != kSettingsRecordSize || std::memcmp(saved.data(), expected.data(), saved.size()) != 0) {
    Broken("the saved file is not the loaded record");
  }
  ConversionSettings again = DefaultSettings();
  if (LoadSettingsFile(kSavedPath, again, files) != SettingsLoad::kLoaded || EncodeSettings(again) != expected) {
    Broken("the saved file does not load to the same record");
  }

  fuzz::ConvertAndCheck(reinterpret_cast<const uint8_t*>(kDrawing), sizeof kDrawing - 1, settings);
  return 0;
}
