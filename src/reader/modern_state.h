// What the reading mode for drawings of Release 13 and later keeps per
// conversion: whether it is on (an input of the run, like the paths), the
// character set of the drawing's texts as its header names it, whether the
// entity being read lies in paper space, and the growing stores of the
// curve and outline converters. The stores keep their capacity from one
// entity to the next, so after the first few entities nothing is allocated.
#pragma once

#include <cstddef>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/file_layer.h"

namespace dxfkrd {

// The character sets that texts of a drawing come in.
enum class TextEncoding : uint8_t {
  kWindows1252,  // ANSI_1252 and every code page without a table here
  kWindows1250,  // ANSI_1250
  kDos437,       // DOS437
  kDos850,       // DOS850
  kUtf8,         // Release 2007 and later
};

// The most entries a scratch store takes for one entity; an entity with
// more is read over (and counted) rather than taking memory without bound.
inline constexpr std::size_t kMaxStoreEntries = std::size_t{1} << 20;

// Appends to a scratch store; false, with nothing appended, when it is full.
template <typename Store, typename Value>
bool AppendLimited(Store& store, const Value& value) {
  if (store.size() >= kMaxStoreEntries) return false;
  store.push_back(value);
  return true;
}

// One point of an outline or a curve, in millimetres on the page, with the
// bulge of the segment that starts at it and the widths of a polyline.
struct ModernPoint {
  double x = 0.0;
  double y = 0.0;
  double bulge = 0.0;
};

// The extrusion direction of a planar entity (groups 210, 220, 230): the
// z axis of its object coordinate system.
struct Extrusion {
  double x = 0.0;
  double y = 0.0;
  double z = 1.0;
};

// What the ENTITIES section of the mode keeps of its paper space while it
// is read: the entities and the bytes they wrote to the paper file.
struct PaperSpaceTally {
  int32_t paperEntities = 0;
  uint64_t paperBytes = 0;
};

struct ModernState;
// Forgets what the groups of the previous entity left.
void BeginModernEntity(ModernState& modern);

struct ModernState {
  bool enabled = false;  // set by the caller of ConvertFile
  bool unitsFromDrawing = false;  // also: $INSUNITS, when given, replaces the settings' unit
  TextEncoding encoding = TextEncoding::kWindows1252;
  int release = 0;            // $ACADVER as a number (AC1015: 1015), 0 when unknown
  // The colour-table entry of each colour number (0: not yet looked for;
  // filled as the numbers come, emptied for every drawing).
  mutable std::array<int8_t, 256> paletteEntries{};
  bool paperSpace = false;    // the current entity has group 67 = 1
  bool inEntities = false;    // the ENTITIES section is being read
  // The paper-space entities of the ENTITIES section, kept aside while no
  // model-space element was written (modern_sections.cpp).
  bool modelWritten = false;
  FileHandle paperFile = kNoFile;  // created at the first paper-space entity
  std::string paperFilePath;
  PaperSpaceTally paperTally;  // of the section's conversion so far
  // $DIMASZ and $DIMSCALE of the header: the arrow size of leaders whose
  // dimension style overrides do not give one.
  double arrowSize = 2.5;
  double dimScale = 1.0;
  // Groups 420 and 370 of the current entity, for the converters of the
  // classic kinds, which do not track them.
  bool trueColourGiven = false;
  uint32_t trueColour = 0;  // 0xRRGGBB
  int32_t lineWeight = -1;  // 1/100 mm; negative: by layer, by block, default
  Extrusion extrusion;      // groups 210, 220, 230
  double elevation = 0.0;   // group 30: the height in the object coordinate system
  std::array<int32_t, 4> faceCorners{};  // groups 71 to 74 of a VERTEX (kFaceCornerCount)

  // Scratch stores of the converters.
  std::vector<ModernPoint> points;
  std::vector<ModernPoint> curve;  // control or fit points of a curve (raw)
  std::vector<double> knots;
  std::vector<double> weights;
  std::vector<ModernPoint> path;   // the chords of a curve or an outline
  std::vector<char> text;  // an MTEXT's text, groups 3 and 1
  std::string cp1252Text;  // an attribute's text in code page 1252
  std::string longValue;   // a text value beyond kMaxLineLength (group_table.h)
  // A HATCH's groups in their order: codes and values as reals.
  struct Group {
    int16_t code = 0;
    double value = 0.0;
  };
  std::vector<Group> groups;
  // A HATCH's boundary loops (loopEnds[i]: where loop i ends in points),
  // how they nest, the crossings of a pattern line with them, and the
  // pattern's dash lengths.
  std::vector<std::size_t> loopEnds;
  std::vector<int32_t> loopDepths;
  std::vector<int32_t> loopParents;
  std::vector<double> crossings;
  std::vector<double> dashes;
};

inline void BeginModernEntity(ModernState& modern) {
  modern.paperSpace = false;
  modern.trueColourGiven = false;
  modern.lineWeight = -1;
  modern.extrusion = Extrusion{};
  modern.elevation = 0.0;
}

}  // namespace dxfkrd
