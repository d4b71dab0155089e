// Nesting of hatch loops, holes joined to their loops by cuts, and the
// clipping of pattern lines to the hatched area.
#include "entities/hatch_regions.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace dxfkrd {

namespace {

constexpr double kPi = 3.14159265358979323846;

// An axis-parallel box.
struct Box {
  double x0 = 0.0;
  double y0 = 0.0;
  double x1 = 0.0;
  double y1 = 0.0;
  bool Holds(const Box& other) const {
    return other.x0 >= x0 && other.x1 <= x1 && other.y0 >= y0 && other.y1 <= y1;
  }
};

// The box round the points of loop i.
Box BoxOf(const HatchLoops& loops, std::size_t i) {
  Box box;
  const std::size_t begin = loops.Begin(i);
  const std::size_t end = loops.End(i);
  if (begin == end) return box;
  box = {loops.points[begin].x, loops.points[begin].y, loops.points[begin].x, loops.points[begin].y};
  for (std::size_t k = begin + 1; k < end; ++k) {
    box.x0 = std::min(box.x0, loops.points[k].x);
    box.x1 = std::max(box.x1, loops.points[k].x);
    box.y0 = std::min(box.y0, loops.points[k].y);
    box.y1 = std::max(box.y1, loops.points[k].y);
  }
  return box;
}

// Whether (px, py) lies inside loop j by the crossing rule (a point on the
// boundary may fall either way).
bool PointInLoop(const HatchLoops& loops, std::size_t j, double px, double py) {
  const std::size_t begin = loops.Begin(j);
  const std::size_t end = loops.End(j);
  if (end - begin < 3) return false;
  bool inside = false;
  for (std::size_t k = begin, previous = end - 1; k < end; previous = k++) {
    const ModernPoint& a = loops.points[previous];
    const ModernPoint& b = loops.points[k];
    if ((a.y > py) == (b.y > py)) continue;
    const double x = a.x + (py - a.y) * (b.x - a.x) / (b.y - a.y);
    if (px < x) inside = !inside;
  }
  return inside;
}

// Twice the signed area (positive: counter-clockwise).
double SignedArea(const std::vector<ModernPoint>& points) {
  double sum = 0.0;
  for (std::size_t k = 0, previous = points.size() - 1; k < points.size(); previous = k++) {
    sum += points[previous].x * points[k].y - points[k].x * points[previous].y;
  }
  return sum;
}

// The points of loop i without a last point on the first.
void CopyLoop(const HatchLoops& loops, std::size_t i, std::vector<ModernPoint>& out) {
  out.assign(loops.points.begin() + static_cast<std::ptrdiff_t>(loops.Begin(i)),
             loops.points.begin() + static_cast<std::ptrdiff_t>(loops.End(i)));
  if (out.size() > 2 && out.back().x == out.front().x && out.back().y == out.front().y) out.pop_back();
}

}  // namespace

void NestLoops(const HatchLoops& loops, std::vector<int32_t>& depth, std::vector<int32_t>& parent) {
  const std::size_t count = loops.Count();
  depth.assign(count, 0);
  parent.assign(count, -1);
  const double work = static_cast<double>(count) * static_cast<double>(loops.points.size());
  if (count < 2 || count > kMaxNestedLoops || work > kMaxNestingWork) return;
  std::vector<Box> boxes(count);
  for (std::size_t i = 0; i < count; ++i) boxes[i] = BoxOf(loops, i);
  // Loop j encloses loop i. Of two loops with the same box the earlier
  // one encloses the later, so that two copies of a loop cancel out.
  auto encloses = [&](std::size_t j, std::size_t i) {
    if (i == j || loops.Begin(i) == loops.End(i) || !boxes[j].Holds(boxes[i])) return false;
    if (boxes[i].Holds(boxes[j])) return j < i;
    const ModernPoint& first = loops.points[loops.Begin(i)];
    return PointInLoop(loops, j, first.x, first.y);
  };
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t j = 0; j < count; ++j) {
      if (encloses(j, i)) ++depth[i];
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (depth[i] == 0) continue;
    for (std::size_t j = 0; j < count; ++j) {
      if (depth[j] == depth[i] - 1 && encloses(j, i)) {
        parent[i] = static_cast<int32_t>(j);
        break;
      }
    }
  }
}

void JoinHoles(const HatchLoops& loops, std::size_t outer, const std::vector<std::size_t>& holes,
               std::vector<ModernPoint>& out) {
  CopyLoop(loops, outer, out);
  if (out.size() < 3 || holes.empty()) return;
  const bool outerTurnsLeft = SignedArea(out) > 0.0;
  // The holes from right to left: a cut runs from a hole's rightmost point
  // to the right, where no hole that is still to come can stand in its way.
  std::vector<std::pair<double, std::size_t>> order;
  for (std::size_t hole : holes) order.push_back({BoxOf(loops, hole).x1, hole});
  std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<ModernPoint> hole;
  std::vector<ModernPoint> joined;
  for (const auto& entry : order) {
    CopyLoop(loops, entry.second, hole);
    if (hole.size() < 3) continue;
    if ((SignedArea(hole) > 0.0) == outerTurnsLeft) std::reverse(hole.begin(), hole.end());
    std::size_t m = 0;
    for (std::size_t k = 1; k < hole.size(); ++k) {
      if (hole[k].x > hole[m].x) m = k;
    }
    const ModernPoint from = hole[m];
    // The nearest edge of the outline that the ray from `from` to the right meets.
    double nearest = HUGE_VAL;
    std::size_t edge = out.size();
    for (std::size_t k = 0; k < out.size(); ++k) {
      const ModernPoint& a = out[k];
      const ModernPoint& b = out[(k + 1) % out.size()];
      if ((a.y > from.y) == (b.y > from.y)) continue;
      const double x = a.x + (from.y - a.y) * (b.x - a.x) / (b.y - a.y);
      if (x >= from.x && x < nearest) {
        nearest = x;
        edge = k;
      }
    }
    if (edge == out.size()) continue;  // not inside after all: left out
    const ModernPoint cut{nearest, from.y, 0.0};
    joined.assign(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(edge + 1));
    joined.push_back(cut);
    for (std::size_t k = 0; k <= hole.size(); ++k) joined.push_back(hole[(m + k) % hole.size()]);
    joined.push_back(cut);
    joined.insert(joined.end(), out.begin() + static_cast<std::ptrdiff_t>(edge + 1), out.end());
    out.swap(joined);
  }
}

bool ClipPattern(const HatchLoops& loops, const std::vector<std::size_t>& selected,
                 const std::vector<PatternLine>& lines, const std::vector<double>& dashes,
                 std::vector<double>& crossings, std::vector<ModernPoint>& pieces) {
  pieces.clear();
  std::size_t edges = 0;
  for (std::size_t loop : selected) edges += loops.End(loop) - loops.Begin(loop);
  if (edges == 0) return true;

  // Each family in the frame of its lines: u along them, n across.
  struct Family {
    double ux, uy, nx, ny;
    double across;  // of line 0
    double along;   // of line 0's dash origin
    double spacing, shift;
    double first, last;  // line numbers inside the boundary's band
    double period;
  };
  std::vector<Family> families;
  double pieceEstimate = 0.0;
  double tests = 0.0;
  for (const PatternLine& line : lines) {
    Family f{};
    const double angle = line.angle * kPi / 180.0;
    f.ux = std::cos(angle);
    f.uy = std::sin(angle);
    f.nx = -f.uy;
    f.ny = f.ux;
    f.across = line.baseX * f.nx + line.baseY * f.ny;
    f.along = line.baseX * f.ux + line.baseY * f.uy;
    f.spacing = line.offsetX * f.nx + line.offsetY * f.ny;
    f.shift = line.offsetX * f.ux + line.offsetY * f.uy;
    if (!(std::fabs(f.spacing) > 0.0) || !std::isfinite(f.spacing) || !std::isfinite(f.shift) ||
        !std::isfinite(f.across) || !std::isfinite(f.along)) {
      return false;
    }
    double low = HUGE_VAL;
    double high = -HUGE_VAL;
    double start = HUGE_VAL;
    double end = -HUGE_VAL;
    for (std::size_t loop : selected) {
      for (std::size_t k = loops.Begin(loop); k < loops.End(loop); ++k) {
        const ModernPoint& p = loops.points[k];
        const double s = p.x * f.nx + p.y * f.ny;
        const double t = p.x * f.ux + p.y * f.uy;
        low = std::min(low, s);
        high = std::max(high, s);
        start = std::min(start, t);
        end = std::max(end, t);
      }
    }
    const double q1 = (low - f.across) / f.spacing;
    const double q2 = (high - f.across) / f.spacing;
    f.first = std::ceil(std::min(q1, q2));
    f.last = std::floor(std::max(q1, q2));
    const double lineCount = f.last >= f.first ? f.last - f.first + 1.0 : 0.0;
    if (!(lineCount <= kMaxPatternLines)) return false;
    f.period = 0.0;
    double drawn = 0.0;
    for (std::size_t d = 0; d < line.dashCount; ++d) {
      if (!std::isfinite(dashes[line.firstDash + d])) return false;
      f.period += std::fabs(dashes[line.firstDash + d]);
      if (dashes[line.firstDash + d] >= 0.0) drawn += 1.0;
    }
    // Every period is walked through, so a period of gaps counts as one piece.
    const double perLine = f.period > 0.0 ? ((end - start) / f.period + 2.0) * std::max(drawn, 1.0) : 1.0;
    pieceEstimate += lineCount * perLine;
    tests += lineCount * static_cast<double>(edges);
    families.push_back(f);
  }
  if (!(pieceEstimate <= static_cast<double>(kMaxPatternPieces)) || !(tests <= kMaxPatternEdgeTests)) return false;

  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Family& f = families[i];
    const PatternLine& line = lines[i];
    const double* dash = dashes.data() + line.firstDash;
    const long lineCount = f.last >= f.first ? static_cast<long>(f.last - f.first) + 1 : 0;
    for (long n = 0; n < lineCount; ++n) {
      const double k = f.first + static_cast<double>(n);
      const double across = f.across + k * f.spacing;
      const double origin = f.along + k * f.shift;
      crossings.clear();
      for (std::size_t loop : selected) {
        const std::size_t begin = loops.Begin(loop);
        const std::size_t end = loops.End(loop);
        for (std::size_t e = begin, previous = end - 1; e < end; previous = e++) {
          const ModernPoint& a = loops.points[previous];
          const ModernPoint& b = loops.points[e];
          const double sa = a.x * f.nx + a.y * f.ny;
          const double sb = b.x * f.nx + b.y * f.ny;
          if ((sa < across) == (sb < across)) continue;
          const double ta = a.x * f.ux + a.y * f.uy;
          const double tb = b.x * f.ux + b.y * f.uy;
          const double t = ta + (across - sa) / (sb - sa) * (tb - ta);
          if (std::isfinite(t)) crossings.push_back(t);
        }
      }
      std::sort(crossings.begin(), crossings.end());
      auto add = [&](double t0, double t1) {
        pieces.push_back({across * f.nx + t0 * f.ux, across * f.ny + t0 * f.uy, 0.0});
        pieces.push_back({across * f.nx + t1 * f.ux, across * f.ny + t1 * f.uy, 0.0});
      };
      for (std::size_t c = 0; c + 1 < crossings.size(); c += 2) {
        const double from = crossings[c];
        const double to = crossings[c + 1];
        if (f.period <= 0.0) {
          add(from, to);
        } else {
          double phase = std::fmod(from - origin, f.period);
          if (phase < 0.0) phase += f.period;
          double at = from - phase;
          while (at < to) {
            const double periodStart = at;
            for (std::size_t d = 0; d < line.dashCount && at < to; ++d) {
              const double length = dash[d];
              if (length > 0.0) {
                const double a = std::max(at, from);
                const double b = std::min(at + length, to);
                if (b > a) add(a, b);
              } else if (length == 0.0 && at >= from) {
                add(at, at);
              }
              at += std::fabs(length);
            }
            // Far from the origin a period may be lost in the rounding.
            if (!(at > periodStart)) return false;
          }
        }
        // Pieces beyond the estimate come from a boundary that the lines
        // cross very often.
        if (pieces.size() > 4 * static_cast<std::size_t>(kMaxPatternPieces)) return false;
      }
    }
  }
  return true;
}

}  // namespace dxfkrd
