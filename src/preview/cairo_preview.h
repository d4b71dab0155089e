// Preview files: a KRD drawing rendered by cairo into a PDF page of the
// drawing's paper size (printing it at 100 % gives the drawing at its scale),
// an SVG picture measured in millimetres, or a PNG picture. One drawing code
// serves all three; only the cairo surface differs.
#pragma once

#include <cstddef>
#include <string>

#include "preview/krd_preview.h"

namespace dxfkrd {

enum class PreviewFormat { kPdf, kSvg, kPng };

inline constexpr double kDefaultPreviewDpi = 96.0;
// Sizes a PNG picture may have: each side 1 to kMaxPngSide pixels, and at
// most kMaxPngPixels in all (four bytes each while it is drawn).
inline constexpr int kMaxPngSide = 16384;
inline constexpr double kMaxPngPixels = 64.0 * 1024 * 1024;
inline constexpr double kMaxPreviewDpi = 2400.0;
// A PNG picture is drawn by at most this many threads, each into its own
// band of rows, while the drawing is read on the calling thread.
inline constexpr int kMaxPngThreads = 3;
// cairo keeps everything drawn on a PDF or SVG page until the page is
// finished (the SVG also its text and the outlines of its letters). What a
// page hands to cairo is weighed as it is drawn, by the bytes cairo keeps
// for it; a page that would need more than this is drawn again as a
// picture, placed on the page in its place.
inline constexpr std::size_t kMaxVectorPageBytes = std::size_t{128} << 20;
// Such a picture has at most this many pixels (drawn as a PNG picture is,
// four bytes each, and three more while the PDF takes them) and at most
// kMaxPagePictureDpi: enough to read the drawing, where more would make
// every letter of a page of texts a large image for cairo to draw.
inline constexpr double kMaxPagePicturePixels = 16.0 * 1024 * 1024;
inline constexpr double kMaxPagePictureDpi = 150.0;

// The format named by the extension of path (.pdf, .svg, .png, any case);
// false when it names none of them.
bool PreviewFormatOf(const std::string& path, PreviewFormat& format);

struct PreviewFileOptions {
  PreviewFormat format = PreviewFormat::kPng;
  double dpi = kDefaultPreviewDpi;  // PNG only
  int widthPixels = 0;              // PNG only; when > 0 it sets the scale instead of dpi
  int pngThreads = 0;               // PNG and pictures of pages; 0: one for each processor, up to kMaxPngThreads
  std::size_t vectorPageBytes = kMaxVectorPageBytes;  // PDF and SVG only
  double pagePicturePixels = kMaxPagePicturePixels;   // PDF and SVG only
  PreviewDrawOptions draw;
};

// Draws the KRD file krdPath into outputPath. The picture is written to a
// new file beside outputPath and renamed over it only when the drawing is
// complete, so a failure leaves an existing outputPath as it was.
PreviewReport WritePreviewFile(const std::string& krdPath, const std::string& outputPath,
                               const PreviewFileOptions& options);

}  // namespace dxfkrd
