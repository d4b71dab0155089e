// Plane geometry shared by the entity converters: the conversion of DXF
// angles into radians and the PlacementTransform, a 2-D affine transform of
// six doubles. Texts and block references store the six doubles in their KRD
// records in the order of the fields below.
#pragma once

namespace dxfkrd {

// A point (x, y) maps to (x*xx + y*yx + tx, x*xy + y*yy + ty).
struct PlacementTransform {
  double xx = 1.0;
  double xy = 0.0;
  double yx = 0.0;
  double yy = 1.0;
  double tx = 0.0;
  double ty = 0.0;
};

struct PlanePoint {
  double x = 0.0;
  double y = 0.0;
};

// Degrees to radians with the factor 0.01745329251994, reduced by the
// truncating remainder of 2*pi (keeps the sign; 360 stays just below 2*pi).
double dxfAngleToRadians(double degrees);

// Every operation but resetTransform and transformPoint applies its effect
// after what the transform already does.
void resetTransform(PlacementTransform& t);
void rotateTransform(PlacementTransform& t, double angle);
void translateTransform(PlacementTransform& t, double dx, double dy);
void scaleTransform(PlacementTransform& t, double sx, double sy);
void shearTransform(PlacementTransform& t, double shear);
void mirrorTransformX(PlacementTransform& t);
void mirrorTransformY(PlacementTransform& t);
// Applies `after` after what t does.
void composeTransform(PlacementTransform& t, const PlacementTransform& after);

// Maps `in` by t into `out`; out and in may be the same point.
void transformPoint(PlanePoint& out, const PlanePoint& in, const PlacementTransform& t);

}  // namespace dxfkrd
