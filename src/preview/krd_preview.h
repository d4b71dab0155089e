// Drawing a KRD drawing on a page. The file is read once, front to back: the
// header gives the page, the tables give layers and line types, the block
// list is kept in memory so that group references can be resolved by name,
// and the elements are drawn as they are read, so that memory grows with the
// block list and never with the element list. Every length is checked
// against the file; a malformed file ends the drawing with the byte offset
// where reading stopped.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdint>
#include <string>
#include <vector>

#include "preview/preview_canvas.h"

namespace dxfkrd {

// References nest at most this deep; deeper ones are not drawn.
inline constexpr int kMaxReferenceDepth = 64;
// At most this many elements and references are read through group
// references, so that references to references (arrays of arrays) cannot
// keep the drawing going for hours.
inline constexpr uint64_t kMaxReferencedElements = 20'000'000;

// Arcs of a larger radius on the page (mm) are not drawn as arcs: a page is
// at most 4 m wide, so a bulge arc of this radius is straight there, and a
// circle or arc element of it is left out and counted (cairo would divide
// it into more pieces than it can draw).
inline constexpr double kMaxArcRadiusMm = 1e8;

// The block list is kept in memory while the elements are drawn; a file
// whose block list (the element lists of its groups) is larger than this
// is refused.
inline constexpr std::size_t kMaxBlockListBytes = std::size_t{256} << 20;

// How far a drawing has come: the bytes of the file walked, of the file's
// size, and the elements drawn so far (through references too). The file
// is walked once, whatever the references and a picture's bands draw
// again, and a picture's bands never lag more than a few chunks behind
// the walk (see cairo_preview.cpp), so the figure rises with the drawing.
struct PreviewProgress {
  uint64_t bytesWalked = 0;
  uint64_t bytesTotal = 0;
  uint64_t elementsDrawn = 0;
};
// Told the progress on the drawing's thread; context is the options'
// progressContext.
using PreviewProgressHook = void (*)(void* context, const PreviewProgress& progress);
// The hook is called once this many records have been read since its last
// call (through references too), and once more when the walk is through.
inline constexpr uint32_t kPreviewProgressRecords = 4096;

struct PreviewDrawOptions {
  uint32_t background = 0xFFFFFF;    // the drawing area's colour
  double fontWidthFactor = 4.0 / 3.0;  // the width calibration the texts were converted with
  uint64_t referenceBudget = kMaxReferencedElements;
  std::size_t blockListBudget = kMaxBlockListBytes;
  // Set from outside (a signal): the drawing stops at the next element and
  // fails with kPreviewStopped.
  const std::atomic<bool>* stop = nullptr;
  // Told how far the drawing has come (see kPreviewProgressRecords); the
  // figures only rise, and the last call has bytesWalked == bytesTotal.
  PreviewProgressHook progress = nullptr;
  void* progressContext = nullptr;
};

// The error of a drawing that was stopped from outside.
inline constexpr char kPreviewStopped[] = "the picture was stopped";

struct PreviewReport {
  bool ok = false;
  std::string error;        // what went wrong, when !ok
  bool canvasFailed = false; // the error is the canvas's (the picture could not be made), not the file's
  bool malformed = false;   // the file itself is faulty; offset says where
  std::size_t offset = 0;
  std::string title;        // the drawing's title (UTF-8)
  uint64_t elementsDrawn = 0;
  uint64_t unknownRecords = 0;   // records of kinds this reader does not know, skipped
  uint64_t unknownElements = 0;  // elements of kinds this reader does not know, skipped
  uint64_t oversizedArcs = 0;    // circles and arcs beyond kMaxArcRadiusMm, not drawn
  uint64_t oversizedTexts = 0;   // texts of letters too large to draw, not drawn
  // A PDF or SVG page too full to be kept as lines and texts is drawn as a
  // picture of this resolution (0: it was not), showing this many strokes,
  // fills, dots and texts.
  double pagePictureDpi = 0.0;
  uint64_t pagePictureElements = 0;
  std::vector<std::string> selfReferringBlocks;  // each named once (UTF-8)
  std::vector<std::string> missingBlocks;        // names not in the block list, each once
  uint64_t missingReferences = 0;
  bool depthLimitReached = false;
  bool elementLimitReached = false;
  uint64_t referenceBudget = 0;  // the limit that elementLimitReached speaks of
};

// Draws the KRD file at krdPath onto the canvas: BeginPage with the header's
// page size, every visible element, EndPage. On any error the report says
// what happened and the canvas's output is not to be used.
PreviewReport DrawKrdPreview(const std::string& krdPath, PreviewCanvas& canvas,
                             const PreviewDrawOptions& options);

// The warnings of a finished drawing, one line each, without a prefix.
std::vector<std::string> PreviewWarnings(const PreviewReport& report);

// The transform that maps a point first by inner, then by outer.
PlacementTransform ComposeTransforms(const PlacementTransform& inner, const PlacementTransform& outer);

}  // namespace dxfkrd
