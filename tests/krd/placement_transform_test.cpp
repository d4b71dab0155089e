// Placement transforms: the angle conversion with its 14-digit factor, the
// order in which the operations compose, and the stored form of the six
// doubles.
#include "krd/placement_transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "krd/krd_records.h"

namespace dxfkrd {
namespace {

// Maps points through a transform of six doubles and compares the results with values worked out
// by hand. A point becomes x * xx + y * yx + tx and x * xy + y * yy + ty. The operations change a
// transform in place, so the tests that build one call resetTransform first and then depend on the
// order of the calls. Results are compared exactly where the doubles allow it, and with a
// tolerance where an angle brings rounding.
PlanePoint Map(const PlacementTransform& t, double x, double y) {
  PlanePoint out;
  transformPoint(out, PlanePoint{x, y}, t);
  return out;
}

TEST(AngleConversion, UsesTheShortFactorAndTheTruncatingRemainder) {
  EXPECT_NEAR(dxfAngleToRadians(90), 1.5707963267946, 1e-13);
  // The short factor falls about 3e-13 below pi / 2, too much for the two doubles to be equal.
  EXPECT_NE(dxfAngleToRadians(90), M_PI / 2);
  EXPECT_EQ(dxfAngleToRadians(90), 90 * 0.01745329251994);
  EXPECT_NEAR(dxfAngleToRadians(-90), -1.5707963267946, 1e-13);  // negative, not 3*pi/2
  // A whole turn stays just below 2*pi, and so do two.
  EXPECT_NEAR(dxfAngleToRadians(360), 6.2831853071784, 1e-13);
  // 360 times the factor is still smaller than 2 * pi, so the remainder leaves it alone instead of
  // giving 0.
  EXPECT_LT(dxfAngleToRadians(360), 2 * M_PI);
  // The product 12.5663706143568 is reduced by the exact 2 * pi, which leaves 6.2831853071772.
  // Reducing the degrees first would lose nothing per turn, and the tolerance of 1e-12 is just
  // fine enough to tell the two apart.
  EXPECT_NEAR(dxfAngleToRadians(720), 6.2831853071772, 1e-12);
  EXPECT_NEAR(dxfAngleToRadians(450), 1.5707963267934, 1e-12);
  // Each turn loses a little more: -810 (two and a quarter turns back).
  EXPECT_NEAR(dxfAngleToRadians(-810), -1.5707963267922, 1e-12);
  EXPECT_EQ(dxfAngleToRadians(0), 0.0);
}

TEST(PlacementTransform, ResetRotateAndMapPoints) {
  // No field starts with its identity value, so a field that the reset missed would show in the
  // mapped point.
  PlacementTransform t{2, 3, 4, 5, 6, 7};
  resetTransform(t);
  PlanePoint p = Map(t, 1.25, -7.5);
  EXPECT_EQ(p.x, 1.25);
  EXPECT_EQ(p.y, -7.5);

  rotateTransform(t, M_PI / 2);
  // The cosine of the double nearest to pi / 2 is a tiny number, not 0, while its sine rounds to
  // exactly 1.
  EXPECT_NEAR(t.xx, 0.0, 1e-15);
  EXPECT_EQ(t.xy, 1.0);
  EXPECT_EQ(t.yx, -1.0);
  EXPECT_NEAR(t.yy, 0.0, 1e-15);
  p = Map(t, 1, 0);
  EXPECT_NEAR(p.x, 0.0, 1e-15);
  EXPECT_NEAR(p.y, 1.0, 1e-15);
  p = Map(t, 0, 1);
  EXPECT_NEAR(p.x, -1.0, 1e-15);
  EXPECT_NEAR(p.y, 0.0, 1e-15);

  // The translation part turns too, each pair from its old values.
  PlacementTransform moved;
  resetTransform(moved);
  translateTransform(moved, 3, 4);
  rotateTransform(moved, M_PI / 2);
  // The origin maps to the translation alone, so this reads tx and ty: (3, 4) turns into (-4, 3).
  // If ty were computed from the new tx, it would come out as -4.
  p = Map(moved, 0, 0);
  EXPECT_NEAR(p.x, -4.0, 1e-14);
  EXPECT_NEAR(p.y, 3.0, 1e-14);
}

TEST(PlacementTransform, OperationsApplyAfterWhatTheTransformDoes) {
  PlacementTransform scaleFirst;
  resetTransform(scaleFirst);
  // Scaling first gives 1 * 2 + 10 = 12 and 1 * 3 + 20 = 23. In the opposite order below, the
  // translation is scaled too: (1 + 10) * 2 = 22 and (1 + 20) * 3 = 63.
  scaleTransform(scaleFirst, 2, 3);
  translateTransform(scaleFirst, 10, 20);
  PlanePoint p = Map(scaleFirst, 1, 1);
  EXPECT_EQ(p.x, 12.0);
  EXPECT_EQ(p.y, 23.0);

  PlacementTransform translateFirst;
  resetTransform(translateFirst);
  translateTransform(translateFirst, 10, 20);
  scaleTransform(translateFirst, 2, 3);
  p = Map(translateFirst, 1, 1);
  EXPECT_EQ(p.x, 22.0);
  EXPECT_EQ(p.y, 63.0);

  PlacementTransform shear;
  resetTransform(shear);
  shearTransform(shear, 1);
  p = Map(shear, 0, 1);
  EXPECT_EQ(p.x, 1.0);
  EXPECT_EQ(p.y, 1.0);
  p = Map(shear, 1, 0);
  EXPECT_EQ(p.x, 1.0);
  EXPECT_EQ(p.y, 0.0);
  // A shear after a translation also moves by t times the translated y.
  PlacementTransform moved;
  resetTransform(moved);
  translateTransform(moved, 0, 2);
  shearTransform(moved, 0.5);
  p = Map(moved, 0, 0);
  EXPECT_EQ(p.x, 1.0);
  EXPECT_EQ(p.y, 2.0);
}

TEST(PlacementTransform, MirrorsAreTheirOwnInverse) {
  PlacementTransform t;
  resetTransform(t);
  scaleTransform(t, 1.5, 0.75);
  rotateTransform(t, 0.3);
  translateTransform(t, -2, 9);
  const PlacementTransform before = t;

  PlacementTransform x = t;
  mirrorTransformX(x);
  PlanePoint a = Map(t, 2, 3);
  PlanePoint b = Map(x, 2, 3);
  // Equality can be exact because a mirror only changes signs, which adds no rounding.
  EXPECT_EQ(b.x, -a.x);
  EXPECT_EQ(b.y, a.y);
  mirrorTransformX(x);
  // Comparing the bytes is stricter than comparing values, since it also tells 0 from -0.
  EXPECT_EQ(std::memcmp(&x, &before, sizeof x), 0);

  PlacementTransform y = t;
  mirrorTransformY(y);
  b = Map(y, 2, 3);
  EXPECT_EQ(b.x, a.x);
  EXPECT_EQ(b.y, -a.y);
  mirrorTransformY(y);
  EXPECT_EQ(std::memcmp(&y, &before, sizeof y), 0);

  PlacementTransform identity;
  resetTransform(identity);
  mirrorTransformX(identity);
  PlanePoint m = Map(identity, 2, 3);
  EXPECT_EQ(m.x, -2.0);
  EXPECT_EQ(m.y, 3.0);
}

TEST(PlacementTransform, MapsInPlaceAsIntoAnotherPoint) {
  PlacementTransform t{0.5, -1.25, 2.0, 0.75, 10, -3};
  PlanePoint in{4, -6};
  PlanePoint separate;
  transformPoint(separate, in, t);
  // Input and output are the same point here, so both old coordinates must be used before either
  // is overwritten. The new x is 2 - 12 + 10 = 0; with it in place of 4, y would be -7.5 instead
  // of -12.5.
  transformPoint(in, in, t);
  EXPECT_EQ(in.x, separate.x);
  EXPECT_EQ(in.y, separate.y);
  EXPECT_EQ(separate.x, 4 * 0.5 + -6 * 2.0 + 10);
  EXPECT_EQ(separate.y, 4 * -1.25 + -6 * 0.75 + -3);
}

TEST(PlacementTransform, StoredFormIsTheSixDoublesInOrder) {
  const PlacementTransform t{1.5, -2.25, 3.0, 4.125, -5.5, 1e300};
  uint8_t bytes[48];
  EncodeTransform(t, bytes);
  const double fields[6] = {t.xx, t.xy, t.yx, t.yy, t.tx, t.ty};
  for (int i = 0; i < 6; ++i) {
    uint64_t bits;
    std::memcpy(&bits, &fields[i], 8);
    for (int b = 0; b < 8; ++b) {
      // Shifting the bits takes the low byte first on a host of either byte order. Field 4, tx,
      // therefore fills bytes 32 to 39.
      EXPECT_EQ(bytes[8 * i + b], static_cast<uint8_t>(bits >> (8 * b))) << "field " << i << " byte " << b;
    }
  }
  PlacementTransform back = DecodeTransform(bytes);
  EXPECT_EQ(std::memcmp(&back, &t, sizeof t), 0);
}

}  // namespace
}  // namespace dxfkrd
