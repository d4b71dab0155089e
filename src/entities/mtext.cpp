// MTEXT: a multi-line text becomes one text element per line, in the
// standard font like TEXT, its formatting codes removed. The lines stand
// 5/3 of the text height apart (times the line spacing factor, group 44);
// the block of lines hangs from, centres on or stands on the insertion point
// as its attachment point says, and each line starts at, centres on or ends
// at it. A line longer than the reference width (group 41) is wrapped at its
// blanks. Line lengths are estimated from the number of characters, since
// the font's own widths are not known here. The block turns by the text
// direction (groups 11, 21), else by the rotation (group 50, degrees) in
// its object coordinate system; with an extrusion (210, 220, 230) other
// than the world's z axis, the text's y axis is the extrusion times its
// x axis, so that a text seen from behind is drawn mirrored.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "entities/entity_converters.h"
#include "entities/modern_entities.h"
#include "entities/modern_entity.h"
#include "entities/modern_text.h"
#include "krd/krd_writer.h"
#include "krd/placement_transform.h"
#include "reader/entity_reading.h"

namespace dxfkrd {

namespace {

constexpr double kLinePitch = 5.0 / 3.0;  // line distance per text height
// The mean advance of a character of the standard font, per unit of its
// width scale (text height times width calibration).
constexpr double kMeanCharacterAdvance = 0.5;
constexpr double kDegreeFactor = 0.01745329251994;
constexpr int32_t kTopLeft = 1;
constexpr int32_t kLastAttachment = 9;

// The estimated length of a line of `characters` characters.
double LineLength(const ConversionState& cs, std::size_t characters, double height) {
  return static_cast<double>(characters) * height * cs.fontWidthFactor * kMeanCharacterAdvance;
}

// Splits the lines longer than `width` at blanks; a word longer than the
// width stays whole on its line.
void WrapLines(const ConversionState& cs, std::vector<std::string>& lines, double width, double height) {
  if (!(width > 0.0) || !(height > 0.0)) return;
  std::vector<std::string> wrapped;
  for (const std::string& line : lines) {
    std::string current;
    std::size_t at = 0;
    while (at <= line.size()) {
      std::size_t blank = line.find(' ', at);
      if (blank == std::string::npos) blank = line.size();
      const std::string word = line.substr(at, blank - at);
      const std::string joined = current.empty() ? word : current + " " + word;
      if (!current.empty() && LineLength(cs, joined.size(), height) > width) {
        wrapped.push_back(current);
        current = word;
      } else {
        current = joined;
      }
      at = blank + 1;
    }
    wrapped.push_back(current);
  }
  lines.swap(wrapped);
}

// The directions of a text's x and y axes on the page (unit vectors in
// its plane, projected).
struct TextAxes {
  double ux, uy, vx, vy;
};

// The axes of an MTEXT whose extrusion is not the world's z axis: x along
// the direction vector when one is given, else the rotation in the object
// coordinate system; y the extrusion times x.
TextAxes TiltedAxes(const Extrusion& extrusion, bool directionGiven, const double direction[3],
                    double rotation) {
  double ax[3];
  double ay[3];
  double n[3];
  OcsAxes(extrusion, ax, ay, n);
  double x[3];
  if (directionGiven) {
    const double length = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] +
                                    direction[2] * direction[2]);
    for (int i = 0; i < 3; ++i) x[i] = direction[i] / length;
  } else {
    for (int i = 0; i < 3; ++i) x[i] = std::cos(rotation) * ax[i] + std::sin(rotation) * ay[i];
  }
  double y[3];
  CrossProduct(n, x, y);
  return {x[0], x[1], y[0], y[1]};
}

// One line as a text element with its baseline start at (x, y) on the page,
// along the axes when they are given.
void WriteLine(ConversionState& cs, const AttributeFields& attributes, const std::string& line, double x,
               double y, double height, double rotation, const TextAxes* axes) {
  TextRecord& text = cs.textRecord;
  const std::size_t n = line.size() < kMaxRecordText ? line.size() : kMaxRecordText;
  std::memcpy(text.text.data(), line.data(), n);
  text.text[n] = '\0';
  PlacementTransform& t = cs.textFormatRecord.placement;
  resetTransform(t);
  scaleTransform(t, height * cs.fontWidthFactor, height);
  if (axes != nullptr) {
    composeTransform(t, PlacementTransform{axes->ux, axes->uy, axes->vx, axes->vy, x, y});
  } else {
    rotateTransform(t, rotation);
    translateTransform(t, x, y);
  }
  WriteStandardFontText(cs, attributes, n);
}

}  // namespace

void ConvertMtext(ConversionState& cs) {
  if (cs.conversionStatus != 0) return;
  ModernAttributes attributes;
  std::vector<char>& value = cs.modern.text;
  value.clear();
  std::string lastPart;
  double x = 0.0;
  double y = 0.0;
  double height = 0.0;
  double width = 0.0;
  double spacing = 1.0;
  double rotation = 0.0;
  double directionX = 0.0;
  double directionY = 0.0;
  double directionZ = 0.0;
  Extrusion extrusion;
  int32_t attachment = kTopLeft;
  bool full = false;
  while (NextEntityGroup(cs)) {
    if (TakeAttributeGroup(cs, attributes) || TakeExtrusionGroup(cs, extrusion)) continue;
    switch (cs.groupCode) {
      case 10: x = PageX(cs, GroupReal(cs)); break;
      case 20: y = PageY(cs, GroupReal(cs)); break;
      case 40: height = GroupReal(cs) * cs.unitScale; break;
      case 41: width = GroupReal(cs) * cs.unitScale; break;
      case 44: spacing = GroupReal(cs); break;
      case 50: rotation = GroupReal(cs) * kDegreeFactor; break;
      case 11: directionX = GroupReal(cs); break;
      case 21: directionY = GroupReal(cs); break;
      case 31: directionZ = GroupReal(cs); break;
      case 71: attachment = GroupInteger(cs); break;
      case 3:
        if (value.size() + cs.groupValueLength < kMaxStoreEntries) {
          value.insert(value.end(), cs.groupValue.data(), cs.groupValue.data() + cs.groupValueLength);
        } else {
          full = true;  // a text cut in its middle would be a wrong text
        }
        break;
      case 1: lastPart.assign(cs.groupValue.data(), cs.groupValueLength); break;
      default: break;
    }
  }
  if (cs.conversionStatus != 0) return;
  if (full) {
    CountReadOverKind(cs, "MTEXT");
    return;
  }
  value.insert(value.end(), lastPart.begin(), lastPart.end());
  value.push_back('\0');
  const bool tilted = !(extrusion.x == 0.0 && extrusion.y == 0.0 && extrusion.z > 0.0);
  const bool directionGiven = directionX != 0.0 || directionY != 0.0 || (tilted && directionZ != 0.0);
  TextAxes axes{};
  if (tilted) {
    const double direction[3] = {directionX, directionY, directionZ};
    axes = TiltedAxes(extrusion, directionGiven, direction, rotation);
  } else if (directionGiven) {
    rotation = std::atan2(directionY, directionX);
  }
  if (attachment < kTopLeft || attachment > kLastAttachment) attachment = kTopLeft;
  if (!(spacing > 0.0)) spacing = 1.0;

  std::vector<std::string> lines;
  MtextLines(cs.modern.encoding, value.data(), lines, &cs.readOver.unmappedCharacters);
  WrapLines(cs, lines, width, height);
  AttributeFields fields = ResolveModernAttributes(cs, attributes);
  fields.lineWidth = 0.0;  // texts have no line width
  const int column = (attachment - 1) % 3;  // left, centre, right
  const int row = (attachment - 1) / 3;     // top, middle, bottom
  const double pitch = height * kLinePitch * spacing;
  const double blockHeight = height + pitch * static_cast<double>(lines.size() - 1);
  const double top = row == 0 ? 0.0 : (row == 1 ? 0.5 * blockHeight : blockHeight);
  const double cosine = std::cos(rotation);
  const double sine = std::sin(rotation);
  // Along the text's axes: x by (ux, uy), y by (vx, vy).
  const double ux = tilted ? axes.ux : cosine;
  const double uy = tilted ? axes.uy : sine;
  const double vx = tilted ? axes.vx : -sine;
  const double vy = tilted ? axes.vy : cosine;
  bool wrote = false;
  for (std::size_t i = 0; i < lines.size() && cs.conversionStatus == 0; ++i) {
    if (lines[i].empty()) continue;
    const double length = LineLength(cs, lines[i].size(), height);
    const double dx = column == 0 ? 0.0 : (column == 1 ? -0.5 * length : -length);
    const double dy = top - height - pitch * static_cast<double>(i);
    WriteLine(cs, fields, lines[i], x + dx * ux + dy * vx, y + dx * uy + dy * vy, height, rotation,
              tilted ? &axes : nullptr);
    wrote = true;
  }
  if (!wrote) CountReadOverKind(cs, "MTEXT");
}

}  // namespace dxfkrd
