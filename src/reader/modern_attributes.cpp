// The space, true colour and line weight of an entity of a later release.
#include "reader/modern_attributes.h"

#include <cstdlib>
#include <cstring>

#include "base/path_operations.h"
#include "reader/attribute_mapping.h"
#include "reader/dxf_reader.h"

namespace dxfkrd {

namespace {

// Gathers values from an entity's groups into cs.modern as they are read, in whatever order they
// come, and later turns them into attributes of the element. NoteUntrackedGroup picks the step for
// the current group code; ApplyModernAttributes reads back what the steps kept, so it must run
// after the entity's last group and before BeginModernEntity clears the values for the next one.
// Paper space acts at once instead, by switching cs.outputFile. A true colour is reduced to an
// entry of cs.colourTable by NearestColourNumber, which PaletteColour shares and whose answers it
// caches.
constexpr int16_t kTrueColourCode = 420;
constexpr int16_t kLineWeightCode = 370;
constexpr double kLineWeightUnit = 100.0;  // line weights are in 1/100 mm
constexpr int16_t kExtrusionXCode = 210;
constexpr int16_t kExtrusionYCode = 220;
constexpr int16_t kExtrusionZCode = 230;

// The standard palette of the 256 colour numbers, as 0xRRGGBB (entry 0,
// BYBLOCK, is never looked up).
constexpr uint32_t kColourPalette[256] = {
    0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x0000FF, 0xFF00FF, 0xFFFFFF,
    0x808080, 0xC0C0C0, 0xFF0000, 0xFF7F7F, 0xA50000, 0xA55252, 0x7F0000, 0x7F3F3F,
    0x4C0000, 0x4C2626, 0x260000, 0x261313, 0xFF3F00, 0xFF9F7F, 0xA52900, 0xA56752,
    0x7F1F00, 0x7F4F3F, 0x4C1300, 0x4C2F26, 0x260900, 0x261713, 0xFF7F00, 0xFFBF7F,
    0xA55200, 0xA57C52, 0x7F3F00, 0x7F5F3F, 0x4C2600, 0x4C3926, 0x261300, 0x261C13,
    0xFFBF00, 0xFFDF7F, 0xA57C00, 0xA59152, 0x7F5F00, 0x7F6F3F, 0x4C3900, 0x4C4226,
    0x261C00, 0x262113, 0xFFFF00, 0xFFFF7F, 0xA5A500, 0xA5A552, 0x7F7F00, 0x7F7F3F,
    0x4C4C00, 0x4C4C26, 0x262600, 0x262613, 0xBFFF00, 0xDFFF7F, 0x7CA500, 0x91A552,
    0x5F7F00, 0x6F7F3F, 0x394C00, 0x424C26, 0x1C2600, 0x212613, 0x7FFF00, 0xBFFF7F,
    0x52A500, 0x7CA552, 0x3F7F00, 0x5F7F3F, 0x264C00, 0x394C26, 0x132600, 0x1C2613,
    0x3FFF00, 0x9FFF7F, 0x29A500, 0x67A552, 0x1F7F00, 0x4F7F3F, 0x134C00, 0x2F4C26,
    0x092600, 0x172613, 0x00FF00, 0x7FFF7F, 0x00A500, 0x52A552, 0x007F00, 0x3F7F3F,
    0x004C00, 0x264C26, 0x002600, 0x132613, 0x00FF3F, 0x7FFF9F, 0x00A529, 0x52A567,
    0x007F1F, 0x3F7F4F, 0x004C13, 0x264C2F, 0x002609, 0x135817, 0x00FF7F, 0x7FFFBF,
    0x00A552, 0x52A57C, 0x007F3F, 0x3F7F5F, 0x004C26, 0x264C39, 0x002613, 0x13581C,
    0x00FFBF, 0x7FFFDF, 0x00A57C, 0x52A591, 0x007F5F, 0x3F7F6F, 0x004C39, 0x264C42,
    0x00261C, 0x135858, 0x00FFFF, 0x7FFFFF, 0x00A5A5, 0x52A5A5, 0x007F7F, 0x3F7F7F,
    0x004C4C, 0x264C4C, 0x002626, 0x135858, 0x00BFFF, 0x7FDFFF, 0x007CA5, 0x5291A5,
    0x005F7F, 0x3F6F7F, 0x00394C, 0x26427E, 0x001C26, 0x135858, 0x007FFF, 0x7FBFFF,
    0x0052A5, 0x527CA5, 0x003F7F, 0x3F5F7F, 0x00264C, 0x26397E, 0x001326, 0x131C58,
    0x003FFF, 0x7F9FFF, 0x0029A5, 0x5267A5, 0x001F7F, 0x3F4F7F, 0x00134C, 0x262F7E,
    0x000926, 0x131758, 0x0000FF, 0x7F7FFF, 0x0000A5, 0x5252A5, 0x00007F, 0x3F3F7F,
    0x00004C, 0x26267E, 0x000026, 0x131358, 0x3F00FF, 0x9F7FFF, 0x2900A5, 0x6752A5,
    0x1F007F, 0x4F3F7F, 0x13004C, 0x2F267E, 0x090026, 0x171358, 0x7F00FF, 0xBF7FFF,
    0x5200A5, 0x7C52A5, 0x3F007F, 0x5F3F7F, 0x26004C, 0x39267E, 0x130026, 0x1C1358,
    0xBF00FF, 0xDF7FFF, 0x7C00A5, 0x9152A5, 0x5F007F, 0x6F3F7F, 0x39004C, 0x42264C,
    0x1C0026, 0x581358, 0xFF00FF, 0xFF7FFF, 0xA500A5, 0xA552A5, 0x7F007F, 0x7F3F7F,
    0x4C004C, 0x4C264C, 0x260026, 0x581358, 0xFF00BF, 0xFF7FDF, 0xA5007C, 0xA55291,
    0x7F005F, 0x7F3F6F, 0x4C0039, 0x4C2642, 0x26001C, 0x581358, 0xFF007F, 0xFF7FBF,
    0xA50052, 0xA5527C, 0x7F003F, 0x7F3F5F, 0x4C0026, 0x4C2639, 0x260013, 0x58131C,
    0xFF003F, 0xFF7F9F, 0xA50029, 0xA55267, 0x7F001F, 0x7F3F4F, 0x4C0013, 0x4C262F,
    0x260009, 0x581317, 0x000000, 0x656565, 0x666666, 0x999999, 0xCCCCCC, 0xFFFFFF,
};

constexpr int16_t kForegroundColour = 7;  // white or black: the colour that contrasts

// "0.0" and its NUL as a little-endian word: the zero that most drawings
// write for every z.
constexpr uint32_t kPlainZeroWord = 0x00302E30u;

// Whether the current value is "0.0" (or "0", "0.", with leading blanks).
bool IsPlainZero(const ConversionState& cs) {
  const char* p = cs.groupValue.data();
  uint32_t head;
  std::memcpy(&head, p, sizeof head);  // groupValue holds more than 4 bytes
  if (head == kPlainZeroWord) return true;
  while (*p == ' ') ++p;
  if (*p != '0') return false;
  ++p;
  if (*p == '.') ++p;
  while (*p == '0') ++p;
  // Anything left over makes the answer false: " 0.00" passes, but "0.5", "-0.0" and "0.0 " do
  // not. A needless false only costs NoteElevation a full parse, while a wrong true would lose a
  // height.
  return *p == '\0';
}

}  // namespace

// The result passes through cs.realValue, which is why cs is not const here as it is in
// GroupInteger.
double GroupReal(ConversionState& cs) {
  ParseRealValue(cs);
  return cs.realValue;
}

int32_t GroupInteger(const ConversionState& cs) {
  const char* p = cs.groupValue.data();
  while (*p == ' ' || *p == '\t') ++p;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  int64_t value = 0;
  // Stops at the first character that is no digit, so "12.7" gives 12.
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    // Clamping after each digit keeps the next multiplication far inside 64 bits, however long the
    // number is. The sign is applied afterwards, so "-9999999999" gives -2147483647.
    if (value > INT32_MAX) value = INT32_MAX;
  }
  return static_cast<int32_t>(negative ? -value : value);
}

int16_t NearestColourNumber(const ConversionState& cs, uint32_t trueColour) {
  // The two byte orders are opposite: 0xFF8000 is red 255, green 128, blue 0 here, while the
  // colour table holds the same colour as 0x0080FF.
  const int red = static_cast<int>(trueColour >> 16 & 0xFF);
  const int green = static_cast<int>(trueColour >> 8 & 0xFF);
  const int blue = static_cast<int>(trueColour & 0xFF);
  int16_t best = 1;
  long bestDistance = -1;
  // Entry 0 is left out, so the result is never 0; PaletteColour relies on that for its cache.
  for (int16_t n = 1; n < 16; ++n) {
    const uint32_t c = cs.colourTable[static_cast<std::size_t>(n)];  // red + 256 green + 65536 blue
    const long dr = static_cast<long>(c & 0xFF) - red;
    const long dg = static_cast<long>(c >> 8 & 0xFF) - green;
    const long db = static_cast<long>(c >> 16 & 0xFF) - blue;
    const long distance = dr * dr + dg * dg + db * db;
    // A negative bestDistance means that nothing was compared yet. On a tie the lower number
    // stays, because only a strictly smaller distance replaces it.
    if (bestDistance < 0 || distance < bestDistance) {
      best = n;
      bestDistance = distance;
    }
  }
  return best;
}

uint32_t PaletteColour(const ConversionState& cs, int16_t colourNumber) {
  // Widened to int first, so that -32768 has a positive counterpart.
  const int number = std::abs(static_cast<int>(colourNumber));
  if (number == 0 || number == kForegroundColour || number > 255) {
    // For example, 300 takes entry 12 and 256 takes entry 0. This test also keeps the index into
    // the 256-entry palette below in range.
    return cs.colourTable[static_cast<std::size_t>(number % 16)];
  }
  // The entry of each number is looked for once per drawing.
  int8_t& entry = cs.modern.paletteEntries[static_cast<std::size_t>(number)];
  // Zero can stand for "not yet looked for" because real answers are 1 to 15. A cached answer
  // holds only while the colour table stays the same, so a changed table needs paletteEntries
  // emptied.
  if (entry == 0) entry = static_cast<int8_t>(NearestColourNumber(cs, kColourPalette[number]));
  return cs.colourTable[static_cast<std::size_t>(entry)];
}

namespace {

// The file that keeps paper space aside, created beside the target at the
// first paper-space entity under a unique name; kDiscardFile when it
// cannot be created.
FileHandle PaperFile(ConversionState& cs) {
  if (cs.modern.paperFile != kNoFile) return cs.modern.paperFile;
  std::string directory;
  std::string name;
  SplitParentDirectory(cs.targetPath, directory, name);
  std::string path;
  const FileHandle file = cs.files->CreateUnique(directory, name + ".pap", "", path);
  // paperFile stays kNoFile on failure, so the next paper-space entity that gets here tries again.
  if (file == kNoFile) return kDiscardFile;
  cs.modern.paperFile = file;
  cs.modern.paperFilePath = path;
  return file;
}

}  // namespace

void NoteEntitySpace(ConversionState& cs) {
  int16_t space = 0;
  // Any other value, or one that does not parse, changes nothing: it does not take back a mark
  // already set.
  if (!ParseDxfInteger(cs.groupValue.data(), space) || space != 1) return;
  EnterPaperSpace(cs);
}

void EnterPaperSpace(ConversionState& cs) {
  // Set before the test below, so entities outside the ENTITIES section are marked too, though
  // their output is not redirected.
  cs.modern.paperSpace = true;
  // Output is switched only while it still goes to the target, so a second call for the same
  // entity leaves the first choice in place.
  if (!cs.modern.inEntities || cs.outputFile != cs.targetFile || cs.targetFile == kNoFile) return;
  cs.outputFile = cs.modern.modelWritten ? kDiscardFile : PaperFile(cs);
}

// Without this, an object's own groups 30, 71 or 210 would overwrite the values kept for the
// entity. A nonzero status ends the loop as well, so a failed read cannot keep it running.
void SkipEmbeddedObject(ConversionState& cs) {
  while (cs.conversionStatus == 0 && cs.groupCode != 0) ReadGroup(cs);
}

void NoteElevation(ConversionState& cs) {
  // Most drawings write every z as 0.0: that one is not parsed.
  cs.modern.elevation = IsPlainZero(cs) ? 0.0 : GroupReal(cs);
}

void NoteFaceCorner(ConversionState& cs) {
  const int corner = cs.groupCode - kFirstCornerCode;
  // Code 73 gives corner 2; codes 70 and 75 give -1 and 4 and are refused before they can index
  // outside the array.
  if (corner < 0 || corner >= static_cast<int>(cs.modern.faceCorners.size())) return;
  cs.modern.faceCorners[static_cast<std::size_t>(corner)] = GroupInteger(cs);
}

void NoteUntrackedGroup(ConversionState& cs) {
  switch (cs.groupCode) {
    // Group 0 is current on return, so the caller must handle it before reading on.
    case kEmbeddedObjectCode: SkipEmbeddedObject(cs); break;
    case kEntitySpaceCode: NoteEntitySpace(cs); break;
    case kTrueColourCode:
      // A flag of its own is needed because 0 is a valid true colour, black.
      cs.modern.trueColourGiven = true;
      // For example, 16744448 is kept as 0xFF8000; bits above the three colour bytes are dropped.
      cs.modern.trueColour = static_cast<uint32_t>(GroupInteger(cs)) & 0xFFFFFFu;
      break;
    case kLineWeightCode: cs.modern.lineWeight = GroupInteger(cs); break;
    case kElevationCode: NoteElevation(cs); break;
    // Each component is stored alone; one that is not given keeps its default from
    // BeginModernEntity, 0, 0 or 1.
    case kExtrusionXCode: cs.modern.extrusion.x = GroupReal(cs); break;
    case kExtrusionYCode: cs.modern.extrusion.y = GroupReal(cs); break;
    case kExtrusionZCode: cs.modern.extrusion.z = GroupReal(cs); break;
    case kFirstCornerCode:
    case kFirstCornerCode + 1:
    case kFirstCornerCode + 2:
    case kFirstCornerCode + 3:
      NoteFaceCorner(cs);
      break;
    default: break;
  }
}

namespace {

// The attributes of an entity that has a true colour or a line weight.
[[gnu::noinline]] void ApplyGivenAttributes(const ConversionState& cs, AttributeFields& fields, bool withWidth) {
  if (cs.modern.trueColourGiven) {
    // Added to the flags already set, which stay.
    fields.attributeFlags |= kOwnColourFlags;
    fields.colour1 = cs.colourTable[static_cast<std::size_t>(NearestColourNumber(cs, cs.modern.trueColour))];
    fields.colour2 = fields.colour1;
  }
  // The weight is tested again because a true colour alone also leads here, with lineWeight still
  // -1. A width that the element already has wins.
  if (withWidth && fields.lineWidth == 0.0 && cs.modern.lineWeight > 0) {
    // Dividing by a double keeps the fraction: 25 becomes 0.25 mm.
    fields.lineWidth = cs.modern.lineWeight / kLineWeightUnit;
  }
}

}  // namespace

void ApplyModernAttributes(const ConversionState& cs, AttributeFields& fields, bool withWidth) {
  // Most entities have neither: they pay two tests.
  if (!cs.modern.trueColourGiven && cs.modern.lineWeight <= 0) return;
  ApplyGivenAttributes(cs, fields, withWidth);
}

}  // namespace dxfkrd
