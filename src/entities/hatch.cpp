// HATCH: the boundary paths of a hatch bound its area. Polyline paths give
// their vertices, bulges drawn as chords; edge paths give their lines,
// circular and elliptic arcs and splines, each curve as chords within 0.01
// mm on the page, joined end to end. Which loops bound the area follows
// from how they nest and from the hatch style (normal: every other loop
// inwards; outer: the outermost loops and the holes in them; ignore: the
// outermost loops alone). A solid fill becomes a filled outline per
// enclosing loop with its holes joined to it by cuts (hatch_regions.h),
// so that they stay open. A pattern hatch becomes its pattern lines clipped
// to the area, continuous as the pattern's dashes give them: the dashes as
// elements of separate segments, the dots as points; a pattern too dense
// for the bounds of hatch_regions.h, or without lines, becomes the outline
// of its loops. The boundary and the pattern lie in the hatch's object
// coordinate system. A hatch whose groups do not follow the boundary-path
// layout, or whose boundary has a point beyond the range of reals, is read
// over and counted.
#include <cmath>
#include <cstdint>
#include <vector>

#include "entities/hatch_regions.h"
#include "entities/modern_curves.h"
#include "entities/modern_entities.h"
#include "entities/modern_entity.h"
#include "krd/krd_writer.h"
#include "reader/entity_reading.h"

namespace dxfkrd {

namespace {

using Group = ModernState::Group;

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegreeFactor = kPi / 180.0;
constexpr int32_t kPolylinePath = 0x02;
constexpr int kFirstFitDataRelease = 1024;  // AC1024: edges of splines hold fit data
constexpr int32_t kMaxBoundaryCount = 1000000;
constexpr long kSegmentsPerPatternElement = 1000;

// Hatch styles (group 75).
constexpr double kStyleNormal = 0.0;
constexpr double kStyleOuter = 1.0;
constexpr double kStyleIgnore = 2.0;

enum EdgeType { kLineEdge = 1, kArcEdge = 2, kEllipseEdge = 3, kSplineEdge = 4 };

// Reads a HATCH's groups in their order.
class GroupCursor {
 public:
  explicit GroupCursor(const std::vector<Group>& groups) : groups_(groups) {}
  bool ok() const { return ok_; }
  void Fail() { ok_ = false; }
  bool AtCode(int16_t code) const { return at_ < groups_.size() && groups_[at_].code == code; }
  // The value of the next group, which must have `code`.
  double Take(int16_t code) {
    if (!AtCode(code)) {
      ok_ = false;
      return 0.0;
    }
    return groups_[at_++].value;
  }
  int32_t TakeCount(int16_t code) {
    const double value = Take(code);
    if (!(value >= 0.0) || value > kMaxBoundaryCount) {
      ok_ = false;
      return 0;
    }
    return static_cast<int32_t>(value);
  }
  // Moves to the next group with `code`; false when there is none.
  bool SeekCode(int16_t code) {
    while (at_ < groups_.size() && groups_[at_].code != code) ++at_;
    return at_ < groups_.size();
  }
  std::size_t Position() const { return at_; }
  void MoveTo(std::size_t at) { at_ = at; }
  // Skips the source boundary objects of a path (97 and its 330 groups).
  void SkipSourceObjects() {
    if (!AtCode(97)) return;
    int32_t count = TakeCount(97);
    for (int32_t i = 0; i < count && AtCode(330); ++i) ++at_;
  }

 private:
  const std::vector<Group>& groups_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

// Appends a point unless it is the last one already.
void AppendJoined(std::vector<ModernPoint>& out, const std::vector<ModernPoint>& piece) {
  for (const ModernPoint& point : piece) {
    if (!out.empty() && out.back().x == point.x && out.back().y == point.y) continue;
    out.push_back(point);
  }
}

// A polyline path: its vertices with their bulges as chords.
void ReadPolylinePath(GroupCursor& in, double tolerance, std::vector<ModernPoint>& out) {
  bool hasBulge = false;
  for (int k = 0; k < 2; ++k) {
    if (in.AtCode(72)) hasBulge = in.Take(72) != 0.0;
    if (in.AtCode(73)) in.Take(73);
  }
  const int32_t count = in.TakeCount(93);
  std::vector<ModernPoint> vertices;
  for (int32_t i = 0; i < count && in.ok(); ++i) {
    ModernPoint vertex;
    vertex.x = in.Take(10);
    vertex.y = in.Take(20);
    if (hasBulge && in.AtCode(42)) vertex.bulge = in.Take(42);
    vertices.push_back(vertex);
  }
  if (!in.ok()) return;
  std::vector<ModernPoint> arc;
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    const ModernPoint& a = vertices[i];
    out.push_back({a.x, a.y, 0.0});
    if (a.bulge == 0.0 || !std::isfinite(a.bulge)) continue;
    const ModernPoint& b = vertices[(i + 1) % vertices.size()];
    // The arc of bulge b from a to b: included angle 4 atan(bulge).
    const double angle = 4.0 * std::atan(a.bulge);
    const double chord = std::hypot(b.x - a.x, b.y - a.y);
    if (chord == 0.0) continue;
    const double radius = chord / (2.0 * std::sin(std::fabs(angle) / 2.0));
    const double mx = 0.5 * (a.x + b.x);
    const double my = 0.5 * (a.y + b.y);
    const double toCentre = radius * std::cos(std::fabs(angle) / 2.0) * (a.bulge > 0 ? 1.0 : -1.0);
    const double cx = mx - (b.y - a.y) / chord * toCentre;
    const double cy = my + (b.x - a.x) / chord * toCentre;
    const double start = std::atan2(a.y - cy, a.x - cx);
    arc.clear();
    AppendEllipseArc(arc, cx, cy, radius, 0.0, 0.0, radius, start, angle, tolerance, false);
    if (!arc.empty()) arc.pop_back();  // b comes as the next vertex
    AppendJoined(out, arc);
    if (out.size() >= kMaxStoreEntries) {
      in.Fail();
      return;
    }
  }
}

// The sweep of an edge arc from its start and end angles in degrees: turned
// clockwise edges store both as 360 minus the angle.
void EdgeArcParameters(double startDegrees, double endDegrees, bool counterClockwise, double& start,
                       double& sweep) {
  double span = endDegrees - startDegrees;
  if (span > 360.0) {
    span = 360.0;
  } else if (span <= 0.0) {
    span = std::fmod(span, 360.0);
    if (span <= 0.0) span += 360.0;
  }
  start = (counterClockwise ? startDegrees : -startDegrees) * kDegreeFactor;
  sweep = (counterClockwise ? span : -span) * kDegreeFactor;
}

// An edge path: its edges one after the other.
void ReadEdgePath(GroupCursor& in, int release, double tolerance, std::vector<ModernPoint>& out) {
  const int32_t edges = in.TakeCount(93);
  std::vector<ModernPoint> piece;
  std::vector<ModernPoint> controls;
  std::vector<ModernPoint> fit;
  std::vector<double> knots;
  std::vector<double> weights;
  for (int32_t e = 0; e < edges && in.ok(); ++e) {
    piece.clear();
    const int32_t type = in.TakeCount(72);
    if (type == kLineEdge) {
      const double x0 = in.Take(10);
      const double y0 = in.Take(20);
      const double x1 = in.Take(11);
      const double y1 = in.Take(21);
      piece.push_back({x0, y0, 0.0});
      piece.push_back({x1, y1, 0.0});
    } else if (type == kArcEdge || type == kEllipseEdge) {
      const double cx = in.Take(10);
      const double cy = in.Take(20);
      double majorX = 0.0;
      double majorY = 0.0;
      if (type == kEllipseEdge) {
        majorX = in.Take(11);
        majorY = in.Take(21);
      }
      const double value = in.Take(40);  // radius, or the minor axis ratio
      const double startDegrees = in.Take(50);
      const double endDegrees = in.Take(51);
      const bool counterClockwise = in.Take(73) != 0.0;
      if (type == kArcEdge) {
        majorX = value;
        majorY = 0.0;
      }
      const double ratio = type == kArcEdge ? 1.0 : value;
      double start = 0.0;
      double sweep = 0.0;
      EdgeArcParameters(startDegrees, endDegrees, counterClockwise, start, sweep);
      AppendEllipseArc(piece, cx, cy, majorX, majorY, -ratio * majorY, ratio * majorX, start, sweep, tolerance,
                       true);
    } else if (type == kSplineEdge) {
      const int32_t degree = in.TakeCount(94);
      const bool rational = in.Take(73) != 0.0;
      in.Take(74);
      const int32_t knotCount = in.TakeCount(95);
      const int32_t controlCount = in.TakeCount(96);
      knots.clear();
      controls.clear();
      weights.clear();
      fit.clear();
      for (int32_t i = 0; i < knotCount && in.ok(); ++i) knots.push_back(in.Take(40));
      for (int32_t i = 0; i < controlCount && in.ok(); ++i) {
        const double x = in.Take(10);
        const double y = in.Take(20);
        controls.push_back({x, y, 0.0});
        if (rational && in.AtCode(42)) weights.push_back(in.Take(42));
      }
      if (release >= kFirstFitDataRelease && in.AtCode(97)) {
        const int32_t fitCount = in.TakeCount(97);
        for (int32_t i = 0; i < fitCount && in.ok(); ++i) {
          const double x = in.Take(11);
          const double y = in.Take(21);
          fit.push_back({x, y, 0.0});
        }
        for (int16_t code : {12, 22, 13, 23}) {
          if (in.AtCode(code)) in.Take(code);
        }
      }
      if (!in.ok()) return;
      if (!AppendBSpline(piece, degree, controls, knots, weights, tolerance)) {
        if (!AppendFitCurve(piece, fit, 0.0, 0.0, 0.0, 0.0, tolerance)) in.Fail();
      }
    } else {
      in.Fail();
    }
    AppendJoined(out, piece);
    if (out.size() >= kMaxStoreEntries) in.Fail();
  }
}

// Writes pattern pieces (pairs of points in drawing units, hatch_regions.h):
// the dashes as elements of separate segments, then the dots as points.
void WritePatternPieces(ConversionState& cs, const AttributeFields& fields, const std::vector<ModernPoint>& pieces) {
  long inElement = 0;
  for (std::size_t i = 0; i + 1 < pieces.size(); i += 2) {
    const ModernPoint& a = pieces[i];
    const ModernPoint& b = pieces[i + 1];
    if (a.x == b.x && a.y == b.y) continue;
    if (inElement == 0) WriteElementHeader(cs, fields, kElementMeshColumns);
    WritePointRecord(cs, 0, kPointFirst, PageX(cs, a.x), PageY(cs, a.y));
    WritePointRecord(cs, 1, kPointNext, PageX(cs, b.x), PageY(cs, b.y));
    if (++inElement == kSegmentsPerPatternElement) {
      WriteEndRecord(cs, cs.outputFile);
      inElement = 0;
    }
  }
  if (inElement > 0) WriteEndRecord(cs, cs.outputFile);
  for (std::size_t i = 0; i + 1 < pieces.size(); i += 2) {
    const ModernPoint& a = pieces[i];
    const ModernPoint& b = pieces[i + 1];
    if (a.x != b.x || a.y != b.y) continue;
    WriteElementHeader(cs, fields, kElementPoint);
    WritePointRecord(cs, 0, kPointSingle, PageX(cs, a.x), PageY(cs, a.y));
    WriteEndRecord(cs, cs.outputFile);
  }
}

// Reads the pattern's line families (78, then per line 53, 43, 44, 45, 46,
// 79 and its 49 dash lengths). False when there are none or their groups
// do not follow that layout.
bool ReadPatternLines(GroupCursor& in, std::vector<PatternLine>& lines, std::vector<double>& dashes) {
  lines.clear();
  dashes.clear();
  if (!in.SeekCode(78)) return false;
  const int32_t count = in.TakeCount(78);
  for (int32_t i = 0; i < count && in.ok(); ++i) {
    PatternLine line;
    line.angle = in.Take(53);
    line.baseX = in.Take(43);
    line.baseY = in.Take(44);
    line.offsetX = in.Take(45);
    line.offsetY = in.Take(46);
    const int32_t dashCount = in.TakeCount(79);
    line.firstDash = dashes.size();
    for (int32_t d = 0; d < dashCount && in.ok(); ++d) dashes.push_back(in.Take(49));
    line.dashCount = dashes.size() - line.firstDash;
    lines.push_back(line);
  }
  return in.ok() && !lines.empty();
}

}  // namespace

void ConvertHatch(ConversionState& cs) {
  if (cs.conversionStatus != 0) return;
  ModernAttributes attributes;
  Extrusion extrusion;
  std::vector<Group>& groups = cs.modern.groups;
  groups.clear();
  bool inBoundary = false;
  bool full = false;
  while (NextEntityGroup(cs)) {
    // The attribute codes come before the boundary data; inside it, 6, 8,
    // 62 and 370 do not occur, but 420 may stand among the gradient groups.
    if (!inBoundary && (TakeAttributeGroup(cs, attributes) || TakeExtrusionGroup(cs, extrusion))) continue;
    if (cs.groupCode == 91) inBoundary = true;
    full |= !AppendLimited(groups, Group{cs.groupCode, GroupReal(cs)});
  }
  if (cs.conversionStatus != 0) return;
  if (full) {
    CountReadOverKind(cs, "HATCH");
    return;
  }
  GroupCursor in(groups);
  // The solid-fill flag stands before the boundary; without it, solid.
  bool solid = true;
  for (const Group& group : groups) {
    if (group.code == 91) break;
    if (group.code == 70) solid = group.value != 0.0;
  }
  const double tolerance = DrawingTolerance(cs);
  std::vector<ModernPoint>& points = cs.modern.points;
  std::vector<std::size_t>& ends = cs.modern.loopEnds;
  std::vector<ModernPoint>& outline = cs.modern.path;
  points.clear();
  ends.clear();
  if (in.SeekCode(91)) {
    const int32_t paths = in.TakeCount(91);
    for (int32_t p = 0; p < paths && in.ok(); ++p) {
      const int32_t flags = in.TakeCount(92);
      outline.clear();
      if ((flags & kPolylinePath) != 0) {
        ReadPolylinePath(in, tolerance, outline);
      } else {
        ReadEdgePath(in, cs.modern.release, tolerance, outline);
      }
      in.SkipSourceObjects();
      if (points.size() + outline.size() > kMaxStoreEntries) in.Fail();
      if (!in.ok()) break;
      points.insert(points.end(), outline.begin(), outline.end());
      ends.push_back(points.size());
    }
  }
  bool finite = true;
  for (const ModernPoint& point : points) finite = finite && std::isfinite(point.x) && std::isfinite(point.y);
  if (!in.ok() || ends.empty() || !finite) {
    CountReadOverKind(cs, "HATCH");
    return;
  }
  const std::size_t afterPaths = in.Position();
  double style = kStyleNormal;
  if (in.SeekCode(75)) style = in.Take(75);
  in.MoveTo(afterPaths);
  std::vector<PatternLine> lines;
  const bool patterned = !solid && ReadPatternLines(in, lines, cs.modern.dashes);

  const HatchLoops loops{points, ends};
  std::vector<int32_t>& depths = cs.modern.loopDepths;
  std::vector<int32_t>& parents = cs.modern.loopParents;
  NestLoops(loops, depths, parents);
  const int32_t deepest = style == kStyleIgnore ? 0 : style == kStyleOuter ? 1 : INT32_MAX;
  std::vector<std::size_t> selected;
  for (std::size_t i = 0; i < loops.Count(); ++i) {
    if (depths[i] <= deepest) selected.push_back(i);
  }
  const AttributeFields fields = ResolveModernAttributes(cs, attributes);
  bool wrote = false;
  if (solid) {
    std::vector<std::size_t> holes;
    for (std::size_t i : selected) {
      if (depths[i] % 2 != 0) continue;
      holes.clear();
      for (std::size_t j : selected) {
        if (parents[j] == static_cast<int32_t>(i)) holes.push_back(j);
      }
      JoinHoles(loops, i, holes, outline);
      for (ModernPoint& point : outline) OcsToWorld(extrusion, point.x, point.y);
      if (WritePointOutline(cs, fields, outline)) wrote = true;
    }
  } else {
    // The pattern's own dashes, never the line type's.
    AttributeFields lineFields = fields;
    lineFields.attributeFlags |= kOwnLineTypeFlag;
    lineFields.lineTypeNumber = 0;
    if (patterned && ClipPattern(loops, selected, lines, cs.modern.dashes, cs.modern.crossings, outline)) {
      for (ModernPoint& point : outline) OcsToWorld(extrusion, point.x, point.y);
      WritePatternPieces(cs, lineFields, outline);
      wrote = true;
    } else {
      for (std::size_t i : selected) {
        outline.assign(points.begin() + static_cast<std::ptrdiff_t>(loops.Begin(i)),
                       points.begin() + static_cast<std::ptrdiff_t>(loops.End(i)));
        if (outline.size() > 2 && outline.back().x == outline.front().x && outline.back().y == outline.front().y) {
          outline.pop_back();
        }
        for (ModernPoint& point : outline) OcsToWorld(extrusion, point.x, point.y);
        if (outline.size() >= 2 && WritePointPath(cs, lineFields, outline, true)) wrote = true;
      }
    }
  }
  if (!wrote) CountReadOverKind(cs, "HATCH");
}

}  // namespace dxfkrd
