// Reading converted elements back in drawing coordinates, for the tests of
// the later-release converters: the default settings put the drawing's
// origin at the page's centre, so a point record's page coordinates less
// that origin are the drawing's.
#pragma once

#include <vector>

#include "krd/krd_reader.h"
#include "krd/krd_records.h"
#include "support/conversion_harness.h"

namespace dxfkrd::test {

inline constexpr double kOriginX = -105.0;  // the default settings' origin on the page
inline constexpr double kOriginY = -148.5;

struct Point {
  double x;
  double y;
};

// A drawing converted in the reading mode for later releases.
inline ConversionOutcome ConvertModern(const std::string& dxf) {
  return ConvertDxf(dxf, DefaultSettings(), nullptr, true);
}

// The point records of an element, in drawing coordinates.
inline std::vector<Point> PointsOf(const KrdNode& element) {
  std::vector<Point> points;
  for (const KrdNode& record : element.lists[0]) {
    if (record.record.length != kPointRecordSize || record.record.kind > 10) continue;
    points.push_back({record.record.F64(kPointXOffset) - kOriginX, record.record.F64(kPointYOffset) - kOriginY});
  }
  return points;
}

}  // namespace dxfkrd::test
