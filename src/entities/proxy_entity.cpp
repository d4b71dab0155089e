// ACAD_PROXY_ENTITY in the reading mode for later releases: an object of an
// application the drawing's reader does not have, drawn from the graphics
// it carries (group 92, or 160, gives their size in bytes; the 310 groups
// after it hold them in hexadecimal). The graphics are a list of commands,
// each with its size and type: lines through points (open or closed, filled
// when the fill attribute is on), circles and circular arcs in any plane,
// projected onto the drawing's plane, as chords within 0.01 mm on the page,
// and texts (in the drawing's character set, or UTF-16) in the standard font;
// a colour command sets the colour of what follows, the fill command fills
// the next closed outline, a matrix command places what follows until it is
// taken back. Meshes and the other commands are passed over. A proxy
// without graphics, or none that draw, is read over and counted; a command
// that runs past the end of the graphics ends them.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "entities/entity_converters.h"
#include "entities/modern_curves.h"
#include "entities/modern_entities.h"
#include "entities/modern_entity.h"
#include "entities/modern_text.h"
#include "krd/placement_transform.h"
#include "reader/entity_reading.h"

namespace dxfkrd {

namespace {

constexpr int16_t kGraphicsSizeCode = 92;
constexpr int16_t kGraphicsSizeCodeR2010 = 160;
constexpr int16_t kBinaryCode = 310;
constexpr int16_t kEntityDataSizeCode = 93;
constexpr double kTwoPi = 6.28318530717958647692;
constexpr std::size_t kGraphicsHeaderSize = 8;
constexpr std::size_t kCommandHeaderSize = 8;
constexpr int16_t kByLayerColour = 256;
constexpr double kArbitraryAxisLimit = 1.0 / 64.0;
constexpr std::size_t kMaxMatrixDepth = 64;

enum Command : uint32_t {
  kCircle = 2,
  kCircularArc = 4,
  kPolyline = 6,
  kPolygon = 7,
  kText = 10,
  kText2 = 11,
  kColour = 14,
  kFill = 20,
  kPushMatrix = 29,
  kPushMatrix2 = 30,
  kPopMatrix = 31,
  kPolylineWithNormals = 32,
  kUnicodeText = 36,
  kUnicodeText2 = 38,
};

// The value of a hexadecimal digit, or -1.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads little-endian numbers from a command's bytes; reading past its end
// fails it.
class ByteReader {
 public:
  ByteReader(const std::vector<uint8_t>& bytes, std::size_t at, std::size_t end)
      : bytes_(bytes), begin_(at), at_(at), end_(end) {}
  bool ok() const { return ok_; }
  uint32_t U32() {
    if (!Room(4)) return 0;
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | bytes_[at_ + static_cast<std::size_t>(i)];
    at_ += 4;
    return v;
  }
  double F64() {
    if (!Room(8)) return 0.0;
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | bytes_[at_ + static_cast<std::size_t>(i)];
    at_ += 8;
    double v = 0.0;
    std::memcpy(&v, &bits, sizeof v);
    if (!std::isfinite(v)) ok_ = false;
    return v;
  }
  std::size_t Left() const { return end_ - at_; }
  // A text of bytes up to a NUL, the reader then at the next multiple of 4
  // from the command's start.
  std::string Narrow() {
    std::string text;
    while (ok_ && at_ < end_ && bytes_[at_] != 0) text.push_back(static_cast<char>(bytes_[at_++]));
    if (at_ >= end_) ok_ = false;
    ++at_;
    Align();
    return text;
  }
  // A text of UTF-16 units up to a 0 unit, as UTF-8, the reader then at the
  // next multiple of 4.
  std::string Wide() {
    std::string text;
    for (;;) {
      if (!Room(2)) return text;
      uint32_t unit = bytes_[at_] | (static_cast<uint32_t>(bytes_[at_ + 1]) << 8);
      at_ += 2;
      if (unit == 0) break;
      if (unit >= 0xD800 && unit < 0xDC00 && end_ - at_ >= 2) {
        const uint32_t low = bytes_[at_] | (static_cast<uint32_t>(bytes_[at_ + 1]) << 8);
        if (low >= 0xDC00 && low < 0xE000) {
          at_ += 2;
          unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
      }
      AppendUtf8(text, unit);
    }
    Align();
    return text;
  }

 private:
  static void AppendUtf8(std::string& text, uint32_t c) {
    if (c < 0x80) {
      text.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      text.push_back(static_cast<char>(0xC0 | (c >> 6)));
      text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      text.push_back(static_cast<char>(0xE0 | (c >> 12)));
      text.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      text.push_back(static_cast<char>(0xF0 | (c >> 18)));
      text.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      text.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  void Align() {
    const std::size_t over = (at_ - begin_) % 4;
    if (over != 0) at_ += 4 - over;
    if (at_ > end_) {
      at_ = end_;
      ok_ = false;
    }
  }
  bool Room(std::size_t n) {
    if (!ok_ || end_ - at_ < n) ok_ = false;
    return ok_;
  }
  const std::vector<uint8_t>& bytes_;
  std::size_t begin_;
  std::size_t at_;
  std::size_t end_;
  bool ok_ = true;
};

struct Vector3 {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

// Three reals: a point or a direction.
Vector3 ReadVector(ByteReader& in) {
  Vector3 v;
  v.x = in.F64();
  v.y = in.F64();
  v.z = in.F64();
  return v;
}

// The cross product a x b.
Vector3 Cross(const Vector3& a, const Vector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Scales v to length 1; false for a vector without a direction.
bool Normalise(Vector3& v) {
  const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (!(length > 0.0) || !std::isfinite(length)) return false;
  v = {v.x / length, v.y / length, v.z / length};
  return true;
}

using Matrix = std::array<double, 16>;  // rows of a 4x4 matrix for column vectors

// What the commands so far have set: the fill of the next outline, and the
// pushed placements, the last of which places the points.
struct GraphicsState {
  bool fill = false;
  std::vector<Matrix> matrices;
};

// A point of the graphics in drawing coordinates (the XY projection).
ModernPoint Place(const GraphicsState& state, const Vector3& p) {
  if (state.matrices.empty()) return {p.x, p.y, 0.0};
  const double* m = state.matrices.back().data();
  return {m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7], 0.0};
}

// The circle or arc round `centre` in the plane with the axes u, v (unit
// vectors at right angles), from u through `sweep` radians.
void AppendArc(const GraphicsState& state, const Vector3& centre, double radius, const Vector3& u, const Vector3& v,
               double sweep, double tolerance, std::vector<ModernPoint>& out) {
  std::vector<ModernPoint> flat;
  AppendEllipseArc(flat, 0.0, 0.0, radius, 0.0, 0.0, radius, 0.0, sweep, tolerance, true);
  for (const ModernPoint& p : flat) {
    const Vector3 at{centre.x + p.x * u.x + p.y * v.x, centre.y + p.x * u.y + p.y * v.y,
                     centre.z + p.x * u.z + p.y * v.z};
    out.push_back(Place(state, at));
  }
}

// A text command (TEXT, TEXT2 and their Unicode forms) as a text element in
// the standard font: its start point, direction and height placed as the
// graphics are; its plane's normal plays no part. False when the command's
// numbers run past its end.
bool WriteProxyText(ConversionState& cs, const AttributeFields& fields, const GraphicsState& state, uint32_t command,
                    ByteReader& in) {
  const Vector3 start = ReadVector(in);
  ReadVector(in);  // the normal
  const Vector3 direction = ReadVector(in);
  const bool unicode = command == kUnicodeText || command == kUnicodeText2;
  double height = 0.0;
  double widthFactor = 1.0;
  std::string text;
  if (command == kText || command == kUnicodeText) {
    height = in.F64();
    widthFactor = in.F64();
    in.F64();  // oblique angle
    text = unicode ? in.Wide() : in.Narrow();
  } else {
    text = unicode ? in.Wide() : in.Narrow();
    in.U32();  // the text's length and its raw flag
    in.U32();
    height = in.F64();
    widthFactor = in.F64();
  }
  if (!in.ok() || !(height > 0.0)) return false;
  if (!(widthFactor > 0.0)) widthFactor = 1.0;
  // The direction, and the size, as the placement turns and scales them.
  const ModernPoint origin = Place(state, {0.0, 0.0, 0.0});
  const ModernPoint along = Place(state, direction);
  const double dx = along.x - origin.x;
  const double dy = along.y - origin.y;
  const double directionLength = std::sqrt(direction.x * direction.x + direction.y * direction.y +
                                           direction.z * direction.z);
  const double scale = directionLength > 0.0 ? std::hypot(dx, dy) / directionLength : 1.0;
  const double rotation = dx == 0.0 && dy == 0.0 ? 0.0 : std::atan2(dy, dx);
  const ModernPoint at = Place(state, start);
  const double pageHeight = height * (scale > 0.0 ? scale : 1.0) * cs.unitScale;
  TextRecord& record = cs.textRecord;
  const std::size_t n = TranslateModernText(unicode ? TextEncoding::kUtf8 : cs.modern.encoding, text.c_str(),
                                            record.text.data(), kMaxRecordText + 1);
  if (n == 0 || !std::isfinite(pageHeight)) return false;
  PlacementTransform& t = cs.textFormatRecord.placement;
  resetTransform(t);
  scaleTransform(t, pageHeight * cs.fontWidthFactor * widthFactor, pageHeight);
  rotateTransform(t, rotation);
  translateTransform(t, PageX(cs, at.x), PageY(cs, at.y));
  WriteStandardFontText(cs, fields, n);
  return true;
}

}  // namespace

void ConvertProxyEntity(ConversionState& cs) {
  if (cs.conversionStatus != 0) return;
  ModernAttributes attributes;
  std::vector<uint8_t> bytes;
  bool inGraphics = false;
  bool graphicsRead = false;
  std::size_t graphicsSize = 0;
  while (NextEntityGroup(cs)) {
    if (TakeAttributeGroup(cs, attributes)) continue;
    const int16_t code = cs.groupCode;
    if ((code == kGraphicsSizeCode || code == kGraphicsSizeCodeR2010) && !graphicsRead) {
      const int32_t size = GroupInteger(cs);
      inGraphics = size > 0 && static_cast<std::size_t>(size) <= kMaxStoreEntries;
      graphicsRead = true;
      graphicsSize = inGraphics ? static_cast<std::size_t>(size) : 0;
    } else if (code == kBinaryCode && inGraphics) {
      const char* hex = cs.groupValue.data();
      for (std::size_t i = 0; i + 1 < cs.groupValueLength && bytes.size() < graphicsSize; i += 2) {
        const int high = HexDigit(hex[i]);
        const int low = HexDigit(hex[i + 1]);
        if (high < 0 || low < 0) break;
        bytes.push_back(static_cast<uint8_t>(high * 16 + low));
      }
      if (bytes.size() >= graphicsSize) inGraphics = false;
    } else if (code == kEntityDataSizeCode) {
      inGraphics = false;
    }
  }
  if (cs.conversionStatus != 0) return;

  const double tolerance = DrawingTolerance(cs);
  const AttributeFields entityFields = ResolveModernAttributes(cs, attributes);
  AttributeFields fields = entityFields;
  GraphicsState state;
  std::vector<ModernPoint>& points = cs.modern.path;
  bool wrote = false;
  std::size_t at = kGraphicsHeaderSize;
  while (bytes.size() >= at + kCommandHeaderSize && cs.conversionStatus == 0) {
    ByteReader head(bytes, at, bytes.size());
    const uint32_t size = head.U32();
    const uint32_t command = head.U32();
    if (size < kCommandHeaderSize || size > bytes.size() - at) break;
    ByteReader in(bytes, at + kCommandHeaderSize, at + size);
    at += size;
    points.clear();
    bool closed = false;
    switch (command) {
      case kCircle: {
        const Vector3 centre = ReadVector(in);
        const double radius = in.F64();
        Vector3 normal = ReadVector(in);
        if (!in.ok() || !Normalise(normal)) continue;
        // The plane's axes by the arbitrary axis rule.
        const Vector3 worldY{0.0, 1.0, 0.0};
        const Vector3 worldZ{0.0, 0.0, 1.0};
        Vector3 u = std::fabs(normal.x) < kArbitraryAxisLimit && std::fabs(normal.y) < kArbitraryAxisLimit
                        ? Cross(worldY, normal)
                        : Cross(worldZ, normal);
        if (!Normalise(u)) continue;
        const Vector3 v = Cross(normal, u);
        AppendArc(state, centre, radius, u, v, kTwoPi, tolerance, points);
        break;
      }
      case kCircularArc: {
        const Vector3 centre = ReadVector(in);
        const double radius = in.F64();
        Vector3 normal = ReadVector(in);
        Vector3 start = ReadVector(in);
        const double sweep = in.F64();
        if (!in.ok() || !Normalise(normal) || !Normalise(start)) continue;
        const Vector3 v = Cross(normal, start);
        AppendArc(state, centre, radius, start, v, sweep, tolerance, points);
        break;
      }
      case kPolyline:
      case kPolygon:
      case kPolylineWithNormals: {
        const uint32_t count = in.U32();
        if (!in.ok() || count > in.Left() / 24) continue;
        for (uint32_t i = 0; i < count; ++i) points.push_back(Place(state, ReadVector(in)));
        closed = command == kPolygon;
        break;
      }
      case kText:
      case kText2:
      case kUnicodeText:
      case kUnicodeText2:
        if (WriteProxyText(cs, fields, state, command, in)) wrote = true;
        continue;
      case kColour: {
        const int32_t colour = static_cast<int32_t>(in.U32());
        if (!in.ok()) continue;
        if (colour <= 0 || colour >= kByLayerColour) {
          fields = entityFields;
        } else {
          ModernAttributes coloured = attributes;
          coloured.colourGiven = true;
          coloured.colourNumber = static_cast<int16_t>(colour);
          coloured.trueColourGiven = false;
          fields = ResolveModernAttributes(cs, coloured);
        }
        continue;
      }
      case kFill:
        state.fill = in.U32() != 0 && in.ok();
        continue;
      case kPushMatrix:
      case kPushMatrix2: {
        Matrix m;
        for (double& value : m) value = in.F64();
        if (!in.ok() || state.matrices.size() >= kMaxMatrixDepth) continue;
        state.matrices.push_back(m);
        continue;
      }
      case kPopMatrix:
        if (!state.matrices.empty()) state.matrices.pop_back();
        continue;
      default:
        continue;
    }
    if (points.empty()) continue;
    if (points.size() == 1) points.push_back(points[0]);
    if (state.fill && closed && points.size() > 2) {
      wrote |= WritePointOutline(cs, fields, points);
    } else {
      wrote |= WritePointPath(cs, fields, points, closed);
    }
    state.fill = false;  // the fill holds for one outline
  }
  if (!wrote) CountReadOverKind(cs, "ACAD_PROXY_ENTITY");
}

}  // namespace dxfkrd
