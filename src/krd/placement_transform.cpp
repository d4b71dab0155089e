// Placement transforms and the angle conversion.
#include "krd/placement_transform.h"

#include <cmath>

namespace dxfkrd {

namespace {
constexpr double kDegreeFactor = 0.01745329251994;  // deliberately not pi/180
constexpr double kFullTurn = 6.283185307179586;

// Both old values are copied first because q still needs the p that the first assignment
// overwrites. With c = 0 and s = 1 the pair (1, 0) becomes (0, 1).
void rotatePair(double& p, double& q, double c, double s) {
  double oldP = p;
  double oldQ = q;
  p = oldP * c - oldQ * s;
  q = oldP * s + oldQ * c;
}
}  // namespace

double dxfAngleToRadians(double degrees) {
  // fmod keeps the sign, so -450 gives about -1.5708 rather than a positive angle.
  return std::fmod(degrees * kDegreeFactor, kFullTurn);
}

void resetTransform(PlacementTransform& t) { t = PlacementTransform{}; }

void rotateTransform(PlacementTransform& t, double angle) {
  double c = std::cos(angle);
  double s = std::sin(angle);
  rotatePair(t.xx, t.xy, c, s);
  rotatePair(t.yx, t.yy, c, s);
  // The offset turns too, since the rotation is about the origin: a quarter turn moves an earlier
  // offset (1, 0) to (0, 1).
  rotatePair(t.tx, t.ty, c, s);
}

void translateTransform(PlacementTransform& t, double dx, double dy) {
  t.tx = t.tx + dx;
  t.ty = t.ty + dy;
}

void scaleTransform(PlacementTransform& t, double sx, double sy) {
  t.xx *= sx;
  t.yx *= sx;
  // An earlier offset is scaled as well: tx = 5 with sx = 2 becomes 10.
  t.tx *= sx;
  t.xy *= sy;
  t.yy *= sy;
  t.ty *= sy;
}

// Adds shear times the resulting y to the resulting x; y itself stays unchanged.
void shearTransform(PlacementTransform& t, double shear) {
  t.xx = t.xx + shear * t.xy;
  t.yx = t.yx + shear * t.yy;
  t.tx = t.tx + shear * t.ty;
}

void composeTransform(PlacementTransform& t, const PlacementTransform& after) {
  // The copy keeps the old xx for the xy line, after t.xx has been overwritten.
  const PlacementTransform before = t;
  t.xx = before.xx * after.xx + before.xy * after.yx;
  t.xy = before.xx * after.xy + before.xy * after.yy;
  t.yx = before.yx * after.xx + before.yy * after.yx;
  t.yy = before.yx * after.xy + before.yy * after.yy;
  t.tx = before.tx * after.xx + before.ty * after.yx + after.tx;
  t.ty = before.tx * after.xy + before.ty * after.yy + after.ty;
}

// Equals scaleTransform with factors -1 and 1.
void mirrorTransformX(PlacementTransform& t) {
  t.xx = -t.xx;
  t.yx = -t.yx;
  t.tx = -t.tx;
}

void mirrorTransformY(PlacementTransform& t) {
  t.xy = -t.xy;
  t.yy = -t.yy;
  t.ty = -t.ty;
}

void transformPoint(PlanePoint& out, const PlanePoint& in, const PlacementTransform& t) {
  // Both coordinates are read before out.x is written, which lets out and in be one point.
  double x = in.x;
  double y = in.y;
  out.x = x * t.xx + y * t.yx + t.tx;
  out.y = x * t.xy + y * t.yy + t.ty;
}

}  // namespace dxfkrd
