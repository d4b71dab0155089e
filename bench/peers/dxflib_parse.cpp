// A parse-only reader on dxflib, for bench/compare: reads a DXF file with a
// callback for every entity kind (and the tables, blocks and sequences)
// that only counts, and prints the counts. It is measured against the
// converter and is never part of the product.
//
// Usage: dxflib_parse FILE
#include <cstdio>

#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

namespace {

// Counts what dxflib reports while it parses a DXF file, and keeps none of the data. main hands a
// Counter to DL_Dxf::in, which calls back into it for the items it meets; each callback adds one
// to one of five totals. The base class has empty bodies for the callbacks, so a kind without an
// override here is passed over silently. The totals are complete only once in() has returned, and
// main prints them then.
class Counter : public DL_CreationAdapter {
 public:
  void addLayer(const DL_LayerData&) override { ++tables; }
  void addLinetype(const DL_LinetypeData&) override { ++tables; }
  // Each dash counts beside its line type: a type with two dashes adds three to tables.
  void addLinetypeDash(double) override { ++tables; }
  void addBlock(const DL_BlockData&) override { ++blocks; }
  // Shares the counter with addBlock, so a complete block adds two; main halves the total when it
  // prints.
  void endBlock() override { ++blocks; }
  void addTextStyle(const DL_StyleData&) override { ++tables; }
  void addPoint(const DL_PointData&) override { ++entities; }
  void addLine(const DL_LineData&) override { ++entities; }
  void addXLine(const DL_XLineData&) override { ++entities; }
  void addRay(const DL_RayData&) override { ++entities; }
  void addArc(const DL_ArcData&) override { ++entities; }
  void addCircle(const DL_CircleData&) override { ++entities; }
  void addEllipse(const DL_EllipseData&) override { ++entities; }
  void addPolyline(const DL_PolylineData&) override { ++entities; }
  // Kept apart from the entities: a polyline with four vertices adds one entity and four vertices.
  void addVertex(const DL_VertexData&) override { ++vertices; }
  void addSpline(const DL_SplineData&) override { ++entities; }
  void addControlPoint(const DL_ControlPointData&) override { ++vertices; }
  void addFitPoint(const DL_FitPointData&) override { ++vertices; }
  void addKnot(const DL_KnotData&) override { ++vertices; }
  void addInsert(const DL_InsertData&) override { ++entities; }
  void addTrace(const DL_TraceData&) override { ++entities; }
  void add3dFace(const DL_3dFaceData&) override { ++entities; }
  void addSolid(const DL_SolidData&) override { ++entities; }
  void addMText(const DL_MTextData&) override { ++entities; }
  void addText(const DL_TextData&) override { ++entities; }
  void addArcAlignedText(const DL_ArcAlignedTextData&) override { ++entities; }
  void addAttribute(const DL_AttributeData&) override { ++entities; }
  // A dimension arrives through the one callback for its kind, with the common data and the
  // specific data as two arguments, so it counts once.
  void addDimAlign(const DL_DimensionData&, const DL_DimAlignedData&) override { ++entities; }
  void addDimLinear(const DL_DimensionData&, const DL_DimLinearData&) override { ++entities; }
  void addDimRadial(const DL_DimensionData&, const DL_DimRadialData&) override { ++entities; }
  void addDimDiametric(const DL_DimensionData&, const DL_DimDiametricData&) override { ++entities; }
  void addDimAngular(const DL_DimensionData&, const DL_DimAngular2LData&) override { ++entities; }
  void addDimAngular3P(const DL_DimensionData&, const DL_DimAngular3PData&) override { ++entities; }
  void addDimOrdinate(const DL_DimensionData&, const DL_DimOrdinateData&) override { ++entities; }
  void addLeader(const DL_LeaderData&) override { ++entities; }
  void addLeaderVertex(const DL_LeaderVertexData&) override { ++vertices; }
  void addHatch(const DL_HatchData&) override { ++entities; }
  // The loops and edges of a hatch go to the vertices, as parts of the one entity that addHatch
  // counted.
  void addHatchLoop(const DL_HatchLoopData&) override { ++vertices; }
  void addHatchEdge(const DL_HatchEdgeData&) override { ++vertices; }
  void addImage(const DL_ImageData&) override { ++entities; }
  void endSequence() override { ++sequences; }

  // The totals start at zero and are never reset, so one Counter serves one file.
  long tables = 0;
  long blocks = 0;
  long entities = 0;
  long vertices = 0;
  long sequences = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: dxflib_parse FILE\n");
    // Exit status 2 stands for wrong usage, 1 for a file that could not be read.
    return 2;
  }
  Counter counter;
  DL_Dxf dxf;
  if (!dxf.in(argv[1], &counter)) {
    std::fprintf(stderr, "dxflib_parse: cannot read %s\n", argv[1]);
    return 1;
  }
  // The arguments follow the order of the labels, not that of the members. Blocks are halved
  // because their start and end were both counted: three blocks give 6 / 2 = 3.
  std::printf("entities %ld vertices %ld sequences %ld blocks %ld table entries %ld\n",
              counter.entities, counter.vertices, counter.sequences, counter.blocks / 2,
              counter.tables);
  return 0;
}
