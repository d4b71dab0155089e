// The surface a preview is drawn on. The drawing of a KRD file hands it
// resolved primitives: stroked and filled paths, dots and texts, each with the
// placement that maps its coordinates onto the page, and the colour, width and
// dash pattern it is drawn with. Page coordinates are the KRD file's own:
// millimetres, the origin in the middle of the page, y up. The cairo back end
// renders them into PDF, SVG and PNG files; the tests record them.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "krd/placement_transform.h"

namespace dxfkrd {

// Lines without a width of their own are drawn this wide (mm).
inline constexpr double kHairlineWidthMm = 0.25;
// Point elements are drawn as discs of this diameter (mm).
inline constexpr double kPointDotDiameterMm = 0.5;
// A dash pattern has at most eight dash-gap pairs.
inline constexpr std::size_t kMaxDashLengths = 16;

// How a path is stroked. Colours are Windows colour values 0x00BBGGRR.
struct StrokeStyle {
  uint32_t colour = 0;
  double width = kHairlineWidthMm;  // mm on the page
  std::array<double, kMaxDashLengths> dashes{};  // dash, gap, dash, ... in mm
  std::size_t dashCount = 0;                     // 0: a solid line

  bool operator==(const StrokeStyle&) const = default;
};

enum class PathStepKind : uint8_t { kMove, kLine, kArc };

// One step of a path, in the coordinates of the path's placement. An arc
// step runs from the current point (which lies on the circle) around
// `centre` to `to`, counter-clockwise or clockwise; `radius` and the two
// angles (radians) describe the same circle.
struct PathStep {
  PathStepKind kind = PathStepKind::kMove;
  PlanePoint to;
  PlanePoint centre;
  double radius = 0.0;
  double startAngle = 0.0;
  double endAngle = 0.0;
  bool counterClockwise = true;
};

// A box on the page (or in a block), grown point by point; empty at first.
struct PlaneBox {
  double left = INFINITY, bottom = INFINITY, right = -INFINITY, top = -INFINITY;

  void Add(double x, double y, double reachX = 0.0, double reachY = 0.0) {
    left = std::min(left, x - reachX);
    right = std::max(right, x + reachX);
    bottom = std::min(bottom, y - reachY);
    top = std::max(top, y + reachY);
  }
  void Add(const PlacementTransform& t, PlanePoint p) {
    PlanePoint mapped;
    transformPoint(mapped, p, t);
    Add(mapped.x, mapped.y);
  }
  // The box of this box's corners mapped by t.
  PlaneBox Mapped(const PlacementTransform& t) const {
    PlaneBox box;
    for (PlanePoint corner : {PlanePoint{left, bottom}, PlanePoint{right, bottom}, PlanePoint{left, top},
                              PlanePoint{right, top}}) {
      box.Add(t, corner);
    }
    return box;
  }
};

// The box in glyph space (see PreviewCanvas::Text) that a text of n bytes
// is taken to fit: wider and higher than any font draws it.
inline PlaneBox TextBox(std::size_t bytes) {
  constexpr double kWidthPerByte = 1.5, kBelow = 0.5, kAbove = 1.5;
  return PlaneBox{0.0, -kBelow, kWidthPerByte * static_cast<double>(bytes), kAbove};
}

// An element of the drawing as a canvas is told it (BeginElement): the
// offset of its header in the file (below 2^48) and its kind, in one word
// that a canvas can keep with every primitive at little cost.
using ElementTag = uint64_t;
inline constexpr ElementTag kNoElement = ~ElementTag{0};
inline ElementTag MakeElementTag(std::size_t offset, int16_t kind) {
  return (static_cast<uint64_t>(offset) << 16) | static_cast<uint16_t>(kind);
}
inline std::size_t ElementTagOffset(ElementTag tag) { return static_cast<std::size_t>(tag >> 16); }
inline int16_t ElementTagKind(ElementTag tag) { return static_cast<int16_t>(tag & 0xFFFF); }

// Where a canvas's drawing failed: the element whose primitives it was
// drawing, and how many more elements were drawn together with it in one
// go (0: it alone); no element when the failure came with none (the page
// itself, its end).
struct CanvasFault {
  ElementTag element = kNoElement;
  uint32_t drawnWith = 0;
};

struct PreviewPath {
  PlacementTransform placement;  // maps the steps onto the page
  std::vector<PathStep> steps;
};

class PreviewCanvas {
 public:
  virtual ~PreviewCanvas() = default;

  // Starts the one page: widthMm x heightMm, filled with the background
  // colour; the title (UTF-8) is the drawing's. False when the page cannot
  // be made (error() says why); nothing else is then called.
  virtual bool BeginPage(double widthMm, double heightMm, uint32_t background, std::string_view title) = 0;
  // The element whose primitives follow, named when drawing them fails.
  virtual void BeginElement(ElementTag) {}
  virtual void Stroke(const PreviewPath& path, const StrokeStyle& style) = 0;
  // Fills the area the path encloses (each subpath closed, non-zero rule).
  virtual void Fill(const PreviewPath& path, uint32_t colour) = 0;
  virtual void Dot(const PlacementTransform& placement, PlanePoint at, uint32_t colour) = 0;
  // One line of text in UTF-8. The placement maps glyph space onto the page:
  // the baseline starts at (0, 0) and runs along x, capital letters are one
  // unit high, and the font's natural widths are kept.
  virtual void Text(std::string_view utf8, const PlacementTransform& placement, uint32_t colour) = 0;
  // False when nothing inside the box (page coordinates) can show on the
  // page, so that the drawing may leave it out.
  virtual bool MayShow(const PlaneBox&) const { return true; }
  // How many texts that would show were left out because their letters
  // are too large to draw.
  virtual uint64_t TextsLeftOut() const { return 0; }
  // Completes the page. False when the output could not be written, or
  // the drawing failed on the way (error() says why, FailedAt() where).
  virtual bool EndPage() = 0;
  virtual const std::string& error() const = 0;
  virtual CanvasFault FailedAt() const { return {}; }
};

}  // namespace dxfkrd
