// Flattening of elliptic arcs, B-splines and fit-point curves.
#include "entities/modern_curves.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace dxfkrd {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Each knot span (or fit segment) is cut in 2^kMinDepth pieces at least, so
// that no bend between two samples is missed, and in 2^kMaxDepth at most.
constexpr int kMinDepth = 2;
constexpr int kMaxDepth = 16;
constexpr long kMinEllipseSegments = 8;

struct Sample {
  double t;
  double x;
  double y;
};

// Distance of (px, py) from the chord (a, b).
double ChordDistance(const Sample& a, const Sample& b, double px, double py) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double length = std::hypot(dx, dy);
  if (length == 0.0) return std::hypot(px - a.x, py - a.y);
  return std::fabs((px - a.x) * dy - (py - a.y) * dx) / length;
}

// Appends the samples after a up to and with b of the curve `at`, cutting
// the piece in halves while the curve strays from the chord.
template <typename Curve>
void Subdivide(std::vector<ModernPoint>& out, const Curve& at, const Sample& a, const Sample& b,
               double tolerance, int depth) {
  const double tm = 0.5 * (a.t + b.t);
  Sample m{tm, 0.0, 0.0};
  at(tm, m.x, m.y);
  // A quarter and three quarters too: a curve may cross its chord at the middle.
  double qx = 0.0;
  double qy = 0.0;
  double rx = 0.0;
  double ry = 0.0;
  at(0.5 * (a.t + tm), qx, qy);
  at(0.5 * (tm + b.t), rx, ry);
  const bool flat = ChordDistance(a, b, m.x, m.y) <= tolerance && ChordDistance(a, b, qx, qy) <= tolerance &&
                    ChordDistance(a, b, rx, ry) <= tolerance;
  if (depth >= kMaxDepth || (depth >= kMinDepth && flat) ||
      static_cast<long>(out.size()) >= kMaxCurveSegments) {
    out.push_back({b.x, b.y, 0.0});
    return;
  }
  Subdivide(out, at, a, m, tolerance, depth + 1);
  Subdivide(out, at, m, b, tolerance, depth + 1);
}

template <typename Curve>
void AppendPiece(std::vector<ModernPoint>& out, const Curve& at, double t0, double t1, double tolerance,
                 bool withStart) {
  Sample a{t0, 0.0, 0.0};
  Sample b{t1, 0.0, 0.0};
  at(t0, a.x, a.y);
  at(t1, b.x, b.y);
  if (withStart) out.push_back({a.x, a.y, 0.0});
  Subdivide(out, at, a, b, tolerance, 0);
}

}  // namespace

void AppendEllipseArc(std::vector<ModernPoint>& out, double centreX, double centreY, double majorX,
                      double majorY, double minorX, double minorY, double start, double sweep,
                      double tolerance, bool withStart) {
  // The chord of a parameter step h strays at most a h^2 / 8 from the curve
  // (a: the major radius).
  const double radius = std::max(std::hypot(majorX, majorY), std::hypot(minorX, minorY));
  double step = radius > 0.0 ? std::sqrt(8.0 * tolerance / radius) : 2.0 * kPi;
  step = std::min(step, 2.0 * kPi / static_cast<double>(kMinEllipseSegments));
  if (!std::isfinite(sweep) || !std::isfinite(step)) return;
  const double count = std::ceil(std::fabs(sweep) / step);
  long segments = count < static_cast<double>(kMaxCurveSegments) ? static_cast<long>(count) : kMaxCurveSegments;
  if (segments < 1) segments = 1;
  for (long i = withStart ? 0 : 1; i <= segments; ++i) {
    const double t = start + sweep * static_cast<double>(i) / static_cast<double>(segments);
    out.push_back({centreX + majorX * std::cos(t) + minorX * std::sin(t),
                   centreY + majorY * std::cos(t) + minorY * std::sin(t), 0.0});
  }
}

bool AppendBSpline(std::vector<ModernPoint>& out, int degree, const std::vector<ModernPoint>& controls,
                   const std::vector<double>& knots, const std::vector<double>& weights,
                   double tolerance) {
  const int n = static_cast<int>(controls.size());
  if (degree < 1 || degree > kMaxSplineDegree || n < degree + 1) return false;
  if (static_cast<int>(knots.size()) != n + degree + 1) return false;
  if (!weights.empty() && static_cast<int>(weights.size()) != n) return false;
  for (std::size_t i = 1; i < knots.size(); ++i) {
    if (!(knots[i] >= knots[i - 1])) return false;
  }
  for (double w : weights) {
    if (!(w > 0.0)) return false;
  }
  const double low = knots[static_cast<std::size_t>(degree)];
  const double high = knots[static_cast<std::size_t>(n)];
  if (!(high > low)) return false;

  // de Boor's algorithm in homogeneous coordinates, on the knot span that
  // the loop below stands on.
  int span = degree;
  auto at = [&](double t, double& x, double& y) {
    std::array<std::array<double, 3>, kMaxSplineDegree + 1> d{};
    for (int j = 0; j <= degree; ++j) {
      const std::size_t i = static_cast<std::size_t>(span - degree + j);
      const double w = weights.empty() ? 1.0 : weights[i];
      d[static_cast<std::size_t>(j)] = {controls[i].x * w, controls[i].y * w, w};
    }
    for (int r = 1; r <= degree; ++r) {
      for (int j = degree; j >= r; --j) {
        const double left = knots[static_cast<std::size_t>(j + span - degree)];
        const double right = knots[static_cast<std::size_t>(j + 1 + span - r)];
        const double alpha = right > left ? (t - left) / (right - left) : 0.0;
        for (int c = 0; c < 3; ++c) {
          d[static_cast<std::size_t>(j)][static_cast<std::size_t>(c)] =
              (1.0 - alpha) * d[static_cast<std::size_t>(j - 1)][static_cast<std::size_t>(c)] +
              alpha * d[static_cast<std::size_t>(j)][static_cast<std::size_t>(c)];
        }
      }
    }
    const std::array<double, 3>& p = d[static_cast<std::size_t>(degree)];
    x = p[0] / p[2];
    y = p[1] / p[2];
  };
  bool first = true;
  for (span = degree; span < n; ++span) {
    const double t0 = knots[static_cast<std::size_t>(span)];
    const double t1 = knots[static_cast<std::size_t>(span + 1)];
    if (!(t1 > t0)) continue;
    AppendPiece(out, at, t0, t1, tolerance, first);
    first = false;
  }
  return true;
}

bool AppendFitCurve(std::vector<ModernPoint>& out, const std::vector<ModernPoint>& fit, double startTangentX,
                    double startTangentY, double endTangentX, double endTangentY, double tolerance) {
  const std::size_t n = fit.size();
  if (n < 2) return false;
  // The tangent at fit point i, as long as the chord to its neighbours.
  auto tangent = [&](std::size_t i, double& tx, double& ty) {
    const ModernPoint& before = fit[i == 0 ? 0 : i - 1];
    const ModernPoint& after = fit[i + 1 < n ? i + 1 : n - 1];
    tx = (after.x - before.x) / (i == 0 || i + 1 == n ? 1.0 : 2.0);
    ty = (after.y - before.y) / (i == 0 || i + 1 == n ? 1.0 : 2.0);
    const double gx = i == 0 ? startTangentX : (i + 1 == n ? endTangentX : 0.0);
    const double gy = i == 0 ? startTangentY : (i + 1 == n ? endTangentY : 0.0);
    const double given = std::hypot(gx, gy);
    if (given > 0.0) {
      const double chord = std::hypot(tx, ty);
      tx = gx / given * chord;
      ty = gy / given * chord;
    }
  };
  for (std::size_t i = 0; i + 1 < n; ++i) {
    double m0x = 0.0;
    double m0y = 0.0;
    double m1x = 0.0;
    double m1y = 0.0;
    tangent(i, m0x, m0y);
    tangent(i + 1, m1x, m1y);
    const ModernPoint& p0 = fit[i];
    const ModernPoint& p1 = fit[i + 1];
    // The cubic Hermite piece from p0 to p1.
    auto at = [&](double t, double& x, double& y) {
      const double t2 = t * t;
      const double t3 = t2 * t;
      const double h00 = 2.0 * t3 - 3.0 * t2 + 1.0;
      const double h10 = t3 - 2.0 * t2 + t;
      const double h01 = -2.0 * t3 + 3.0 * t2;
      const double h11 = t3 - t2;
      x = h00 * p0.x + h10 * m0x + h01 * p1.x + h11 * m1x;
      y = h00 * p0.y + h10 * m0y + h01 * p1.y + h11 * m1y;
    };
    AppendPiece(out, at, 0.0, 1.0, tolerance, i == 0);
  }
  return true;
}

}  // namespace dxfkrd
