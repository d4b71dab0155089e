// The boundary loops of a hatch as an area: how the loops nest, the area as
// filled outlines that keep its holes open, and the lines of a hatch
// pattern clipped to it. A single filled outline cannot hold a second
// contour, so each hole is joined to the loop around it by a cut of no
// width: the outline runs from the loop to the hole along the cut, round
// the hole the other way and back along the same cut. Filled by any rule,
// such an outline leaves the hole open. All in the hatch's own coordinates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "reader/modern_state.h"

namespace dxfkrd {

// With more loops than kMaxNestedLoops, or when the loops times their
// points exceed kMaxNestingWork, no loop counts as enclosed by another (the
// nesting test compares every pair of loops, and joining the holes walks
// the outline once for each).
inline constexpr std::size_t kMaxNestedLoops = 1000;
inline constexpr double kMaxNestingWork = 5.0e7;
// A pattern is drawn as the outline of its boundary when one of its line
// families has more than kMaxPatternLines lines across the hatch (so fine
// that it would print as an even tone), when its lines would give more
// dashes and dots than kMaxPatternPieces, or when they would be tested
// against the boundary's edges more often than kMaxPatternEdgeTests times.
inline constexpr double kMaxPatternLines = 1000;
inline constexpr long kMaxPatternPieces = 20000;
inline constexpr double kMaxPatternEdgeTests = 2.0e7;

// The loops of a hatch: loop i holds points[Begin(i)] up to before
// points[End(i)]; each is closed by itself (a last point on the first adds
// no corner).
struct HatchLoops {
  const std::vector<ModernPoint>& points;
  const std::vector<std::size_t>& ends;
  std::size_t Count() const { return ends.size(); }
  std::size_t Begin(std::size_t i) const { return i == 0 ? 0 : ends[i - 1]; }
  std::size_t End(std::size_t i) const { return ends[i]; }
};

// depth[i]: how many other loops enclose loop i; parent[i]: the loop of
// depth[i] - 1 that encloses it, or -1 for a loop at depth 0. A loop lies
// inside another when its box does and its first point is inside it.
void NestLoops(const HatchLoops& loops, std::vector<int32_t>& depth, std::vector<int32_t>& parent);

// Sets `out` to loop `outer` with the loops `holes` (inside it and apart
// from each other) joined to it by cuts, each hole traced against the
// outer loop's turn.
void JoinHoles(const HatchLoops& loops, std::size_t outer, const std::vector<std::size_t>& holes,
               std::vector<ModernPoint>& out);

// One line of a hatch pattern as a drawing stores it (already turned and
// scaled): its angle in degrees, a point it passes through, the offset
// from one line of the family to the next, and its dash lengths (positive:
// a dash, negative: a gap, 0: a dot; none: a continuous line).
struct PatternLine {
  double angle = 0.0;
  double baseX = 0.0;
  double baseY = 0.0;
  double offsetX = 0.0;
  double offsetY = 0.0;
  std::size_t firstDash = 0;  // into the dash store
  std::size_t dashCount = 0;
};

// Sets `pieces` to the dashes and dots of the pattern's line families
// inside the area that the loops `selected` bound by the even-odd rule:
// a pair of points per piece, both the same for a dot. Returns false when
// the pattern exceeds one of the bounds above, or when a family's lines do
// not stand apart.
bool ClipPattern(const HatchLoops& loops, const std::vector<std::size_t>& selected,
                 const std::vector<PatternLine>& lines, const std::vector<double>& dashes,
                 std::vector<double>& crossings, std::vector<ModernPoint>& pieces);

}  // namespace dxfkrd
