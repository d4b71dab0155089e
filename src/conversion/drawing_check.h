// Checking a drawing without converting it (`dxfkrd check`): the drawing is
// read exactly as ConvertFile reads it, through the same section, table,
// block and entity readers, while its records go to handles that only count
// their bytes, so that nothing is written and the size limit falls where a
// conversion's would. Where a conversion stops, the check notes the error
// and reads on from the next entity, table entry or section: the next group
// 0 that starts one, found line by line so that a lost or doubled line does
// not hide the rest of the drawing. Along the way it collects what a
// conversion passes over in silence (the warnings).
//
// The first error is the conversion's own: the same status and the same
// last line, since the same code runs up to it. What comes after it is the
// best reading the check can make of the rest.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "reader/conversion_state.h"
#include "settings/conversion_settings.h"

namespace dxfkrd {

// Errors listed per drawing; beyond them only their number is kept. The
// names that a warning collects (layers, line types, blocks) are limited
// the same way, so that a check takes as little memory as a conversion.
inline constexpr std::size_t kMaxListedErrors = 100;
inline constexpr std::size_t kMaxNamesPerWarning = 100;
// Block names kept to match definitions with references.
inline constexpr std::size_t kMaxTrackedBlocks = 65536;

enum class CheckSeverity : uint8_t { kError, kWarning };

// What a warning is about. The order is the order of the report.
enum class CheckWarning : uint8_t {
  kNone,               // an error
  kReadOver,           // entities of a kind read over without being converted
  kTextOutsideCp1252,  // texts with characters that code page 1252 has no place for
  kPaperSpace,         // paper-space entities left out
  kBlockUndefined,     // a block inserted but never defined
  kBlockUnused,        // a block defined but never inserted
  kLayerUndefined,     // a layer referenced but not in the LAYER table
  kLineTypeUndefined,  // a line type referenced but not in the LTYPE table
  kNumberOutOfRange,   // a dash length beyond what a line-type record holds
  kEmptyDrawing,       // nothing of the drawing reaches the page
};

// One problem. Texts from the drawing are its bytes as they stand.
struct CheckProblem {
  CheckSeverity severity = CheckSeverity::kError;
  CheckWarning warning = CheckWarning::kNone;
  // Errors: the conversion's status and its last line processed.
  // Warnings: 0, and the line of the first occurrence (0 for none).
  uint16_t status = 0;
  int32_t line = 0;
  // Errors: the entity, table entry or section being read ("LINE",
  // "LAYER", "HEADER section"; empty between sections) and the line of its
  // group 0's name. Warnings: the kind, layer, line type or block named.
  std::string object;
  int32_t objectLine = 0;
  int32_t count = 1;  // warnings: how many times
  // Errors: what exactly went wrong, when the status does not say it all
  // (the conversion's statusDetail).
  std::string detail;
};

struct DrawingCheck {
  std::vector<CheckProblem> errors;  // in the order met; the first is the conversion's
  int32_t errorsNotListed = 0;       // errors beyond kMaxListedErrors
  std::vector<CheckProblem> warnings;
  int32_t linesRead = 0;             // lines of the drawing read

  bool Converts() const { return errors.empty(); }
  int32_t ErrorCount() const { return static_cast<int32_t>(errors.size()) + errorsNotListed; }
};

// Checks the drawing cs.sourcePath with these settings as ConvertFile
// would convert it, reading through cs.files and writing nothing; the
// reading mode (cs.modern.enabled), the size limit (cs.maxKrdBytes), the
// stop flags and cs.ui's stop poll count as for a conversion, and the
// records count as buffered when cs.files buffers them. No alert is shown.
// cs.files is the caller's again afterwards.
void CheckDrawingFile(ConversionState& cs, const ConversionSettings& settings, DrawingCheck& out);

// A stable name of a warning's kind: "read-over", "text-outside-cp1252",
// "paper-space", "block-undefined", "block-unused", "layer-undefined",
// "line-type-undefined", "number-out-of-range", "empty-drawing"; "error"
// for kNone.
const char* CheckWarningName(CheckWarning warning);

}  // namespace dxfkrd
