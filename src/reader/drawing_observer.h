// What a reading of a drawing can tell an onlooker beyond the records it
// writes: names of layers and line types that the tables do not hold, and
// lengths too large for the format. The conversion itself has no onlooker
// (ConversionState::observer is null) and pays one test of the pointer at
// each of these rare places; `dxfkrd check` sets one to collect its
// warnings. A hook is called on the thread of the run, while the run is
// inside the reader or a converter: it must not touch the state.
#pragma once

namespace dxfkrd {

class DrawingObserver {
 public:
  virtual ~DrawingObserver() = default;

  // A layer name that the layer table does not hold (the object goes to
  // layer number 0).
  virtual void UnknownLayer(const char* name) = 0;

  // A line-type name that the line-type table does not hold (the object
  // gets line type 0).
  virtual void UnknownLineType(const char* name) = 0;

  // A number of the drawing that the format cannot hold: a dash length
  // beyond what a line-type record holds (stored as the shortest).
  virtual void NumberOutOfRange() = 0;
};

}  // namespace dxfkrd
