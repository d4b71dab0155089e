// The cairo canvas and the writing of preview files. PDF and SVG pages are
// drawn on the calling thread; PNG pictures in bands of rows on a few
// threads while the drawing is read, each band compressed on its thread.
// A PDF or SVG page that would hold more than kMaxVectorPageBytes is drawn
// a second time, as a picture (in bands, as a PNG is) placed on the page.
#include "preview/cairo_preview.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <fcntl.h>
#include <zlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <bitset>
#include <deque>
#include <malloc.h>
#include <memory>
#include <mutex>
#include <numbers>
#include <span>
#include <strings.h>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "base/file_layer.h"
#include "base/file_problem.h"

namespace dxfkrd {

namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr double kMmPerInch = 25.4;
// A stroke path is handed to cairo once it holds this many steps, so that
// cairo's path memory stays small on drawings of millions of lines.
constexpr std::size_t kMaxPendingSteps = 20000;
// On a picture, strokes and dots are gathered into one path only while
// their boxes fall into cells of this grid (a side, over what the canvas
// shows) that no earlier member of the path touches: where they cross,
// cairo's rasteriser would spend time on every crossing of the path's
// edges, far more than drawing them one by one costs.
constexpr int kBatchGridCells = 64;
// ... and at most this many of them: cairo's rasteriser works through the
// whole height and width of a path's box, so a path of small strokes spread
// over the band costs more than the strokes one by one once it holds more
// than a few (measured: 8 small lines in a path are as fast as one by one
// or faster, 30 are 20 % slower). A stroke of one straight segment is not
// gathered at all (see StrokeSteps).
constexpr int kMaxBatchMembers = 8;
// A dashed stroke is handed to cairo once its dashes (visible length over
// the pattern's length) reach this many; beyond it, each dashed stroke on
// its own. Dashed lines are cut to what the page shows first, so one
// stroke has at most the page's diagonal over the pattern's length
// (0.01 mm at least) of them.
constexpr double kMaxPendingDashes = 65536.0;
// Cap height of the stand-in font, as a share of its size, when the font
// does not tell.
constexpr double kFallbackCapHeight = 0.72;
constexpr char kStandInFont[] = "sans-serif";
// Glyphs larger than this (pixels a side, roughly) are filled as outlines.
constexpr double kMaxGlyphBitmapPixels = 256.0;
// Largest font scale (surface units to the em, along any direction) that
// cairo is asked for. FreeType refuses 65536 pixels to the em and more, and
// cairo then fails the whole drawing (and, in cairo 1.16, loses the scaled
// font's glyph table); this limit also keeps the font's shape matrix within
// FreeType's 16.16 numbers. It is larger than any page or picture: glyphs
// beyond it are traced at kOutlineEmUnits to the em and the outlines mapped
// onto the page.
constexpr double kMaxFontUnits = 16384.0;
constexpr double kOutlineEmUnits = 4096.0;
// cairo keeps coordinates in 24.8 fixed point (about 8.4 million surface
// units either way of the origin); a text of such glyphs whose box reaches
// further than this is left out, as its outlines would wrap around.
constexpr double kMaxSurfaceReach = 4194304.0;
// What lies further than this outside the page is not handed to cairo
// (mm, beyond the reach of the line width and its joins).
constexpr double kCullMarginMm = 1.0;
constexpr double kMiterReach = 5.0;  // a miter join reaches this many line widths out


// What cairo keeps of a PDF or SVG page until the page is finished, in
// bytes (measured with cairo 1.16, and rounded up): each stroke, fill or
// text it is handed, each point of a path (arcs become Bezier curves of
// three points each), each byte of a text, and, for each new size and
// angle of the letters, a font of its own; the SVG keeps the outline of
// each letter of each such font in its text.
struct PageCosts {
  double command, point, textByte, font, fontGlyph;
};
constexpr PageCosts kPdfCosts{1000.0, 12.0, 24.0, 1400.0, 16.0};
constexpr PageCosts kSvgCosts{1200.0, 36.0, 150.0, 4000.0, 900.0};
// A text whose letters are too large for cairo's fonts becomes a path of
// their outlines, taken as at most this many points a byte.
constexpr double kTracedPointsPerByte = 128.0;
// cairo divides an arc into Bezier curves that leave it by at most this
// many surface units (its default tolerance).
constexpr double kArcTolerance = 0.1;

// PNG pictures are compressed at this zlib level, with no row filter: for
// line drawings they come out about as small as at the default level and
// are written several times faster.
constexpr int kPngCompressionLevel = 1;
// How often, and how long each time, fewer bands wait for the threads of
// the bands that were refused to leave before the system gives their
// places to new ones.
constexpr int kMaxRefusedStartWaits = 100;
constexpr std::chrono::milliseconds kRefusedStartWait{1};

// Bands are at least this many rows high.
constexpr int kMinBandRows = 64;
// The drawing is handed to the band threads in chunks of about this many
// path steps (or kChunkCommands primitives), and the reading waits while
// kMaxChunksAhead chunks are not yet drawn by every band.
constexpr std::size_t kChunkSteps = 8192;
constexpr std::size_t kChunkCommands = 2048;
constexpr std::size_t kMaxChunksAhead = 4;

// Where a band canvas draws: rows [top, top + rows) of a picture's pixels.
struct PngBand {
  unsigned char* data = nullptr;  // the band's first row
  int width = 0;
  int rows = 0;
  int stride = 0;
  int top = 0;
};

// The picture's size in pixels for a page of widthMm x heightMm and the
// pixels per millimetre; false (with the message in error) when it is
// larger than may be drawn.
bool PngSize(const PreviewFileOptions& options, double widthMm, double heightMm, double& scale, int& width,
             int& height, std::string& error) {
  scale = options.widthPixels > 0 ? options.widthPixels / widthMm : options.dpi / kMmPerInch;
  double pixelsWide = std::round(widthMm * scale);
  double pixelsHigh = std::round(heightMm * scale);
  if (!(pixelsWide <= kMaxPngSide) || !(pixelsHigh <= kMaxPngSide) || pixelsWide * pixelsHigh > kMaxPngPixels) {
    char text[240];
    std::snprintf(text, sizeof text,
                  "the picture would be %.0f x %.0f pixels; at most %d a side and %.0f in all can be drawn "
                  "(choose a smaller --dpi or --width)",
                  pixelsWide, pixelsHigh, kMaxPngSide, kMaxPngPixels);
    error = text;
    return false;
  }
  width = std::max(1, static_cast<int>(pixelsWide));
  height = std::max(1, static_cast<int>(pixelsHigh));
  return true;
}

// True when the box, grown by margin, lies wholly outside shown (an empty
// box of non-finite values too).
bool OffBox(const PlaneBox& box, const PlaneBox& shown, double margin) {
  return !(box.left - margin <= shown.right && box.right + margin >= shown.left && box.bottom - margin <= shown.top &&
           box.top + margin >= shown.bottom);
}

// True when the box lies wholly inside shown grown by margin.
bool WithinBox(const PlaneBox& box, const PlaneBox& shown, double margin) {
  return box.left >= shown.left - margin && box.right <= shown.right + margin && box.bottom >= shown.bottom - margin &&
         box.top <= shown.top + margin;
}

// The part [t0, t1] of the segment from a to b that lies inside box, as
// shares of the segment; false when no part does (or a value is not finite).
bool ClipSegment(PlanePoint a, PlanePoint b, const PlaneBox& box, double& t0, double& t1) {
  t0 = 0.0;
  t1 = 1.0;
  const double dx = b.x - a.x, dy = b.y - a.y;
  // Each side: the segment is inside where p * t <= q.
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x - box.left, box.right - a.x, a.y - box.bottom, box.top - a.y};
  for (int i = 0; i < 4; ++i) {
    if (!std::isfinite(p[i]) || !std::isfinite(q[i])) return false;
    if (p[i] == 0.0) {
      if (q[i] < 0.0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0.0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
  }
  return t0 <= t1;
}

// An arc of an ellipse on the page: centre + u cos(a) + v sin(a).
struct PageArc {
  PlanePoint centre, u, v;

  PlanePoint At(double angle) const {
    const double c = std::cos(angle), s = std::sin(angle);
    return PlanePoint{centre.x + u.x * c + v.x * s, centre.y + u.y * c + v.y * s};
  }
  // The length of the arc between the two angles (either order).
  double Length(double from, double to) const {
    const double sweep = std::fabs(to - from);
    const double uu = u.x * u.x + u.y * u.y, vv = v.x * v.x + v.y * v.y, uv = u.x * v.x + u.y * v.y;
    // A circle on the page: the radius times the angle.
    if (std::fabs(uu - vv) <= 1e-12 * (uu + vv) && std::fabs(uv) <= 1e-12 * (uu + vv)) return std::sqrt(uu) * sweep;
    // Otherwise five-point Gauss-Legendre on panels of at most 1/32 of a
    // half turn: the speed along an ellipse is smooth, so this is exact to
    // the last few digits for any shape a placement gives.
    constexpr double kNodes[5] = {0.0, -0.5384693101056831, 0.5384693101056831, -0.9061798459386640,
                                  0.9061798459386640};
    constexpr double kWeights[5] = {0.5688888888888889, 0.4786286704993665, 0.4786286704993665,
                                    0.2369268850561891, 0.2369268850561891};
    const int panels = std::clamp(static_cast<int>(std::ceil(sweep / (std::numbers::pi / 32))), 1, 1 << 12);
    const double width = (to - from) / panels;
    double length = 0.0;
    for (int i = 0; i < panels; ++i) {
      const double mid = from + (i + 0.5) * width;
      for (int k = 0; k < 5; ++k) {
        const double a = mid + kNodes[k] * width / 2;
        const double c = std::cos(a), s = std::sin(a);
        length += kWeights[k] * std::hypot(-u.x * s + v.x * c, -u.y * s + v.y * c);
      }
    }
    return length * std::fabs(width) / 2;
  }
};

// Angles between from and from + sweep (sweep of either sign) where the
// arc may cross a side of box, sorted from `from` onwards, the two ends
// included.
std::vector<double> ArcCuts(const PageArc& arc, double from, double sweep, const PlaneBox& box) {
  std::vector<double> cuts = {0.0, std::fabs(sweep)};
  const double direction = sweep < 0.0 ? -1.0 : 1.0;
  auto crossings = [&](double a, double b, double d) {
    // a cos(t) + b sin(t) = d
    const double r = std::hypot(a, b);
    if (!(r > 0.0) || std::fabs(d) > r) return;
    const double phase = std::atan2(b, a), spread = std::acos(std::clamp(d / r, -1.0, 1.0));
    for (double t : {phase + spread, phase - spread}) {
      double along = std::fmod(direction * (t - from), 2 * std::numbers::pi);
      if (along < 0.0) along += 2 * std::numbers::pi;
      for (; along < std::fabs(sweep); along += 2 * std::numbers::pi) cuts.push_back(along);
    }
  };
  crossings(arc.u.x, arc.v.x, box.left - arc.centre.x);
  crossings(arc.u.x, arc.v.x, box.right - arc.centre.x);
  crossings(arc.u.y, arc.v.y, box.bottom - arc.centre.y);
  crossings(arc.u.y, arc.v.y, box.top - arc.centre.y);
  std::sort(cuts.begin(), cuts.end());
  return cuts;
}

// Compresses rows [top, top + rows) of an image surface (xRGB words) as
// PNG scan lines (filter byte 0, then RGB) into one piece of a deflate
// stream: the last piece ends the stream, any other ends on a byte
// boundary (a sync flush), so that the pieces of all bands, one after the
// other, form the picture's stream. False when zlib fails.
struct PngPiece {
  std::string bytes;  // deflate data
  uLong adler = 0;    // Adler-32 of the bytes compressed
  z_off_t length = 0; // how many bytes were compressed
};
bool CompressRows(cairo_surface_t* image, int top, int rows, bool last, PngPiece& piece) {
  const unsigned char* data = cairo_image_surface_get_data(image);
  const int width = cairo_image_surface_get_width(image);
  const int stride = cairo_image_surface_get_stride(image);
  z_stream zs{};
  constexpr int kRawDeflate = -15;  // the largest window, no zlib header: one is written for all pieces
  constexpr int kMemoryLevel = 8;
  Bytef output[16 * 1024];
  if (deflateInit2(&zs, kPngCompressionLevel, Z_DEFLATED, kRawDeflate, kMemoryLevel, Z_DEFAULT_STRATEGY) != Z_OK) {
    return false;
  }
  std::string line(static_cast<std::size_t>(width) * 3 + 1, '\0');  // filter byte 0: none
  piece.bytes.clear();
  piece.adler = adler32(0L, Z_NULL, 0);
  piece.length = static_cast<z_off_t>(line.size()) * rows;
  bool ok = true;
  for (int y = top; ok && y < top + rows; ++y) {
    const auto* pixels = reinterpret_cast<const uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < width; ++x) {
      line[3 * x + 1] = static_cast<char>(pixels[x] >> 16);
      line[3 * x + 2] = static_cast<char>(pixels[x] >> 8);
      line[3 * x + 3] = static_cast<char>(pixels[x]);
    }
    auto* bytes = reinterpret_cast<Bytef*>(line.data());
    piece.adler = adler32(piece.adler, bytes, static_cast<uInt>(line.size()));
    zs.next_in = bytes;
    zs.avail_in = static_cast<uInt>(line.size());
    const int flush = y + 1 < top + rows ? Z_NO_FLUSH : (last ? Z_FINISH : Z_SYNC_FLUSH);
    // deflate is called again while it fills the output space it was given
    // (or, at the finish, until the stream is ended).
    for (;;) {
      zs.next_out = output;
      zs.avail_out = sizeof output;
      const int status = deflate(&zs, flush);
      const bool filled = zs.avail_out == 0;
      piece.bytes.append(reinterpret_cast<const char*>(output), sizeof output - zs.avail_out);
      if (status == Z_STREAM_ERROR) {
        ok = false;
        break;
      }
      if (flush == Z_FINISH ? status == Z_STREAM_END : !filled) break;
    }
  }
  deflateEnd(&zs);
  return ok;
}

void PutBigEndian(std::string& to, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) to.push_back(static_cast<char>(value >> shift));
}

// Writes one PNG chunk of the type (four letters) and data; false when a
// write fails.
bool WritePngChunk(std::FILE* out, const char* type, std::string_view data) {
  std::string head;
  PutBigEndian(head, static_cast<uint32_t>(data.size()));
  head.append(type, 4);
  uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(type), 4);
  // An empty chunk's data may be a null pointer, which crc32_z would take
  // as a request to start over and fwrite may not be given.
  if (!data.empty()) crc = crc32_z(crc, reinterpret_cast<const Bytef*>(data.data()), data.size());
  std::string tail;
  PutBigEndian(tail, static_cast<uint32_t>(crc));
  return std::fwrite(head.data(), 1, head.size(), out) == head.size() &&
         (data.empty() || std::fwrite(data.data(), 1, data.size(), out) == data.size()) &&
         std::fwrite(tail.data(), 1, tail.size(), out) == tail.size();
}

// Writes an RGB PNG of width x height whose image data is the pieces
// (see CompressRows) of its bands, top to bottom; false when a write fails.
bool WritePng(std::FILE* out, int width, int height, const std::vector<const PngPiece*>& pieces) {
  static constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
  if (std::fwrite(kSignature, 1, 8, out) != 8) return false;
  std::string header;
  PutBigEndian(header, static_cast<uint32_t>(width));
  PutBigEndian(header, static_cast<uint32_t>(height));
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter choice, not interlaced
  if (!WritePngChunk(out, "IHDR", header)) return false;
  // The zlib header of a deflate stream with a 32 KiB window, made at a
  // fast level; its check bits make the pair a multiple of 31.
  if (!WritePngChunk(out, "IDAT", std::string_view("\x78\x01", 2))) return false;
  uLong adler = adler32(0L, Z_NULL, 0);
  for (const PngPiece* piece : pieces) {
    if (!WritePngChunk(out, "IDAT", piece->bytes)) return false;
    adler = adler32_combine(adler, piece->adler, piece->length);
  }
  std::string check;
  PutBigEndian(check, static_cast<uint32_t>(adler));
  return WritePngChunk(out, "IDAT", check) && WritePngChunk(out, "IEND", {}) && std::ferror(out) == 0;
}

// Adds to box what one step of a path covers on the page, coming from the
// page point `from`: a line's two ends, the whole circle of an arc; returns
// the step's end on the page.
PlanePoint AddStepBox(const PlacementTransform& t, PlanePoint from, const PathStep& step, PlaneBox& box) {
  PlanePoint to;
  transformPoint(to, step.to, t);
  box.Add(to.x, to.y);
  if (step.kind == PathStepKind::kMove) return to;
  box.Add(from.x, from.y);
  if (step.kind == PathStepKind::kArc) {
    PlanePoint centre;
    transformPoint(centre, step.centre, t);
    double r = std::fabs(step.radius);
    box.Add(centre.x, centre.y, r * std::hypot(t.xx, t.yx), r * std::hypot(t.xy, t.yy));
  }
  return to;
}

void SetColour(cairo_t* cr, uint32_t colour) {
  cairo_set_source_rgb(cr, (colour & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0,
                       ((colour >> 16) & 0xFF) / 255.0);
}

bool Usable(const cairo_matrix_t& m) {
  double det = m.xx * m.yy - m.xy * m.yx;
  return std::isfinite(m.xx) && std::isfinite(m.yx) && std::isfinite(m.xy) && std::isfinite(m.yy) &&
         std::isfinite(m.x0) && std::isfinite(m.y0) && std::isfinite(det) && std::fabs(det) > 1e-200;
}

cairo_matrix_t MatrixOf(const PlacementTransform& t) {
  cairo_matrix_t m;
  cairo_matrix_init(&m, t.xx, t.xy, t.yx, t.yy, t.tx, t.ty);
  return m;
}

// How many points cairo makes of an arc of the radius (surface units) and
// sweep (radians): its curves span at most the angle at which a curve
// leaves the circle by kArcTolerance, and at most a quarter turn.
double ArcPoints(double radius, double sweep) {
  constexpr double kQuarterTurn = std::numbers::pi / 2;
  // cairo draws at most this many whole turns of one arc.
  constexpr double kMaxSweep = 2 * std::numbers::pi * 65536;
  double span = kQuarterTurn;
  if (radius > kArcTolerance) span = std::min(span, 4.0 * std::pow(13.5 * kArcTolerance / radius, 1.0 / 6.0));
  const double curves = std::ceil(std::min(std::fabs(sweep), kMaxSweep) / span) + 1.0;
  return std::isfinite(curves) ? 3.0 * curves + 1.0 : 3.0 * kMaxSweep / kArcTolerance;
}

// The size and angle of a text's letters on the surface: cairo makes a
// font for each.
struct FontKey {
  double xx, yx, xy, yy;
  bool operator==(const FontKey&) const = default;
};
struct FontKeyHash {
  std::size_t operator()(const FontKey& key) const {
    std::size_t hash = 0;
    for (double value : {key.xx, key.yx, key.xy, key.yy}) {
      hash = hash * 1000003u ^ std::hash<double>{}(value);
    }
    return hash;
  }
};

// cairo 1.16 deadlocks when threads look up the letters of different
// fonts at the same time (one, holding the letter cache, waits for the
// font of a page of letters it drops, whose owner waits for the cache),
// so letters are looked up, drawn and their fonts let go under this lock,
// one text at a time, and the cairo state of a canvas holds no font
// outside it.
std::mutex& LetterMutex() {
  static std::mutex mutex;
  return mutex;
}

// Makes the PDF or SVG surface of a page of widthMm x heightMm whose bytes
// go to write(closure), and sets scale to its units per millimetre. The
// caller checks the surface's status.
cairo_surface_t* MakePageSurface(PreviewFormat format, cairo_write_func_t write, void* closure, double widthMm,
                                 double heightMm, std::string_view title, double& scale) {
  if (format == PreviewFormat::kSvg) {
    // One surface unit is one millimetre: the picture says width="...mm"
    // and its viewBox counts in millimetres.
    scale = 1.0;
    cairo_surface_t* surface = cairo_svg_surface_create_for_stream(write, closure, widthMm, heightMm);
    cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_MM);
    return surface;
  }
  scale = kPointsPerMm;
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(write, closure, widthMm * kPointsPerMm,
                                                                 heightMm * kPointsPerMm);
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, std::string(title).c_str());
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "dxfkrd preview");
  return surface;
}

// Renders onto a cairo surface made at BeginPage; the surface's bytes go to
// `out`.
class CairoCanvas final : public PreviewCanvas {
 public:
  CairoCanvas(const PreviewFileOptions& options, std::FILE* out) : options_(options), out_(out) {}
  // A canvas that draws one band of a PNG picture into the band's pixels
  // and writes nothing.
  CairoCanvas(const PreviewFileOptions& options, const PngBand& band) : options_(options), out_(nullptr), band_(band) {}
  ~CairoCanvas() override {
    if (cr_ != nullptr) cairo_destroy(cr_);
    if (surface_ != nullptr) cairo_surface_destroy(surface_);
  }

  bool BeginPage(double widthMm, double heightMm, uint32_t background, std::string_view title) override;
  void Stroke(const PreviewPath& path, const StrokeStyle& style) override;
  void Fill(const PreviewPath& path, uint32_t colour) override;
  void Dot(const PlacementTransform& placement, PlanePoint at, uint32_t colour) override;
  void Text(std::string_view utf8, const PlacementTransform& placement, uint32_t colour) override;
  bool EndPage() override;
  const std::string& error() const override { return error_; }
  void BeginElement(ElementTag element) override { element_ = element; }
  CanvasFault FailedAt() const override { return fault_; }

  // Stroke and Fill of the steps of a path whose box on the page (BoxOf)
  // is known.
  void StrokeSteps(const PlacementTransform& placement, std::span<const PathStep> steps, const PlaneBox& box,
                   const StrokeStyle& style);
  void FillSteps(const PlacementTransform& placement, std::span<const PathStep> steps, const PlaneBox& box,
                 uint32_t colour);
  // What the steps cover on the page, lines' widths left out.
  static PlaneBox BoxOf(const PlacementTransform& placement, std::span<const PathStep> steps);
  // How far a line of this width may reach beyond its path's box.
  static double StrokeMargin(const StrokeStyle& style) { return kCullMarginMm + kMiterReach * style.width; }
  // True when a text of the bytes at the placement shows on the canvas but
  // its letters are too large to be drawn at all (see FillTracedText).
  // Measured against shown, what this canvas shows or (a band) the picture.
  bool TextTooLarge(std::size_t bytes, const PlacementTransform& placement, const PlaneBox& shown) const;
  uint64_t TextsLeftOut() const override { return textsLeftOut_; }
  // True when the PDF or SVG page would hold more than options.vectorPageBytes:
  // nothing was drawn from then on, EndPage dropped the page, and what was
  // written of it is not to be used.
  bool Full() const { return full_; }

 private:
  enum class Pending { kNone, kStroke, kDots };

  static cairo_status_t Write(void* closure, const unsigned char* data, unsigned int length) {
    auto* canvas = static_cast<CairoCanvas*>(closure);
    if (canvas->full_) return CAIRO_STATUS_SUCCESS;  // the page is dropped
    if (std::fwrite(data, 1, length, canvas->out_) != length) return CAIRO_STATUS_WRITE_ERROR;
    return CAIRO_STATUS_SUCCESS;
  }

  // True when the box, grown by margin, lies wholly beside the page (or
  // the band), so there is nothing to draw; a full page shows nothing more.
  bool MayShow(const PlaneBox& box) const override { return !full_ && !OffPage(box, kCullMarginMm); }
  // Weighs bytes that cairo is about to keep of a PDF or SVG page; false,
  // and the page full from then on, when they would take it beyond its
  // budget. Always true on a band of a picture.
  bool Charge(double bytes);
  // True when the canvas draws a PDF or SVG page, whose bytes are weighed;
  // a band of a picture weighs nothing, so its costs are not worked out.
  bool Weighed() const { return band_.data == nullptr; }
  // The bytes cairo keeps of the steps' points.
  double PathCost(const PlacementTransform& placement, std::span<const PathStep> steps) const;
  // The bytes cairo keeps of a text of utf8 drawn through toSurface (its
  // fonts and letters included); takes note of the font's letters.
  double TextCost(std::string_view utf8, const cairo_matrix_t& toSurface);
  bool OffPage(const PlaneBox& box, double margin) const { return OffBox(box, shown_, margin); }

  // Sets the user space to the placement's coordinates; false when the
  // placement squashes everything onto a line or a point.
  bool UsePlacement(const PlacementTransform& placement);
  // Adds the path to cairo's. With a breakMargin of 0 or more, a step that
  // lies that far beside the page becomes a move: the line is broken
  // where nobody sees it (for solid lines only; a break restarts dashes).
  // False, with nothing added, when the page is full.
  bool AppendSteps(const PlacementTransform& placement, std::span<const PathStep> steps, double breakMargin = -1.0);
  // Strokes a dashed path that reaches beyond the page (grown by margin)
  // as the pieces of it that lie inside, each begun at the place in the
  // dash pattern where the whole path would be there.
  void StrokeDashedPieces(const PlacementTransform& placement, std::span<const PathStep> steps,
                          const StrokeStyle& style, double margin);
  // Sets cairo's stroke state to the style, the dashes begun at offset.
  void UseStrokeStyle(const StrokeStyle& style, double dashOffset);
  // Takes the grid cells (see kBatchGridCells) that the box, grown by
  // margin, covers for the path being gathered; false when one of them is
  // taken already (nothing is then taken). Always true on PDF and SVG pages,
  // where paths are not rasterised.
  bool ClaimCells(const PlaneBox& box, double margin);
  // The matrix from the text's glyph space (y down) onto the surface; false
  // when the placement squashes it.
  bool TextMatrix(const PlacementTransform& placement, cairo_matrix_t& toSurface) const;
  // How far from the origin of the picture (not the band's, so that all
  // bands agree) the corners of the text's box (glyph space, cap height 1)
  // land, in surface units.
  double SurfaceReach(const cairo_matrix_t& toSurface, const PlaneBox& textBox) const;
  // Fills the outlines of a text whose glyphs are too large for cairo's
  // fonts (see kMaxFontUnits) and whose box reaches no further than
  // kMaxSurfaceReach (TextTooLarge); the font size and colour are set,
  // toSurface maps the text's user space onto the surface.
  void FillTracedText(const std::string& text, const cairo_matrix_t& toSurface, const PlaneBox& textBox);
  // Shows a text whose font size and colour are set, through toSurface.
  void ShowText(const std::string& text, const cairo_matrix_t& toSurface);
  void Flush();
  // Notes the element (and how many were drawn with it) when cairo's
  // status, which stays once it is an error, has just become one.
  void Check(ElementTag element, uint32_t drawnWith) {
    if (fault_.element == kNoElement && cairo_status(cr_) != CAIRO_STATUS_SUCCESS) fault_ = {element, drawnWith};
  }
  // A new path of strokes or dots is begun with the current element.
  void BeginBatch() {
    batchElement_ = element_;
    batchElements_ = 0;
  }
  bool Fail(const std::string& what) {
    error_ = what;
    return false;
  }

  const PreviewFileOptions& options_;
  std::FILE* out_;
  PngBand band_;  // band_.data is null unless the canvas draws a band
  std::string error_;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  cairo_matrix_t page_{};  // page millimetres (origin in the middle, y up) onto the surface
  double capHeight_ = kFallbackCapHeight;
  PlaneBox shown_;  // mm: what the surface shows of the page
  Pending pending_ = Pending::kNone;
  StrokeStyle pendingStyle_;
  uint32_t pendingColour_ = 0;
  std::size_t pendingSteps_ = 0;
  double pendingDashes_ = 0.0;
  std::array<uint64_t, kBatchGridCells> cells_{};  // one bit a cell, a row a word
  int batchMembers_ = 0;  // strokes or dots in the path being gathered (PNG only)
  bool pendingStraight_ = false;  // the path is one straight stroke, which takes no others (PNG only)
  uint64_t textsLeftOut_ = 0;
  const PageCosts& costs_ = options_.format == PreviewFormat::kSvg ? kSvgCosts : kPdfCosts;
  double pageBytes_ = 0.0;  // what cairo keeps of the page (PDF and SVG)
  bool full_ = false;
  // The letters of each font the page has used (by byte value).
  std::unordered_map<FontKey, std::bitset<256>, FontKeyHash> fontLetters_;
  ElementTag element_ = kNoElement;       // the element being drawn
  ElementTag batchElement_ = kNoElement;  // the first element of the path being gathered
  uint32_t batchElements_ = 0;            // how many more it holds
  CanvasFault fault_;
};

bool CairoCanvas::Charge(double bytes) {
  if (band_.data != nullptr) return true;
  if (full_) return false;
  if (!(pageBytes_ + bytes <= static_cast<double>(options_.vectorPageBytes))) {
    full_ = true;
    return false;
  }
  pageBytes_ += bytes;
  return true;
}

double CairoCanvas::PathCost(const PlacementTransform& placement, std::span<const PathStep> steps) const {
  double points = 0.0;
  // How much the placement and the page enlarge a length at most.
  const double scale = std::sqrt(placement.xx * placement.xx + placement.xy * placement.xy +
                                 placement.yx * placement.yx + placement.yy * placement.yy) *
                       std::fabs(page_.xx);
  for (const PathStep& step : steps) {
    if (step.kind != PathStepKind::kArc) {
      points += 1.0;
      continue;
    }
    // The sweep as cairo takes it: the end moved by whole turns until it
    // lies beyond the start in the arc's sense.
    double sweep = step.counterClockwise ? step.endAngle - step.startAngle : step.startAngle - step.endAngle;
    if (sweep < 0.0) sweep = std::fmod(sweep, 2 * std::numbers::pi) + 2 * std::numbers::pi;
    points += ArcPoints(std::fabs(step.radius) * scale, sweep);
  }
  return points * costs_.point;
}

double CairoCanvas::TextCost(std::string_view utf8, const cairo_matrix_t& toSurface) {
  double cost = costs_.command + costs_.textByte * static_cast<double>(utf8.size());
  auto [font, added] = fontLetters_.try_emplace(FontKey{toSurface.xx, toSurface.yx, toSurface.xy, toSurface.yy});
  if (added) cost += costs_.font;
  for (unsigned char byte : utf8) {
    if (font->second.test(byte)) continue;
    font->second.set(byte);
    cost += costs_.fontGlyph;
  }
  return cost;
}

bool CairoCanvas::BeginPage(double widthMm, double heightMm, uint32_t background, std::string_view title) {
  double scale = kPointsPerMm;  // surface units per millimetre
  switch (options_.format) {
    case PreviewFormat::kPdf:
    case PreviewFormat::kSvg:
      surface_ = MakePageSurface(options_.format, Write, this, widthMm, heightMm, title, scale);
      break;
    case PreviewFormat::kPng: {
      int pixelsWide = 0, pixelsHigh = 0;
      std::string tooLarge;
      if (!PngSize(options_, widthMm, heightMm, scale, pixelsWide, pixelsHigh, tooLarge)) return Fail(tooLarge);
      // Pictures are drawn in bands (BandedPngCanvas).
      if (band_.data == nullptr) return Fail("cannot make the picture: no band to draw");
      surface_ = cairo_image_surface_create_for_data(band_.data, CAIRO_FORMAT_RGB24, band_.width, band_.rows,
                                                     band_.stride);
      break;
    }
  }
  if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
    return Fail(std::string("cannot make the picture: ") + cairo_status_to_string(cairo_surface_status(surface_)));
  }
  cr_ = cairo_create(surface_);
  shown_ = PlaneBox{-widthMm / 2, -heightMm / 2, widthMm / 2, heightMm / 2};
  if (band_.data != nullptr) {
    shown_.top = heightMm / 2 - band_.top / scale;
    shown_.bottom = heightMm / 2 - (band_.top + band_.rows) / scale;
  }
  cairo_matrix_init(&page_, scale, 0.0, 0.0, -scale, widthMm / 2 * scale, heightMm / 2 * scale - band_.top);

  SetColour(cr_, background);
  cairo_paint(cr_);

  cairo_font_options_t* fontOptions = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(fontOptions, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(fontOptions, CAIRO_HINT_STYLE_NONE);
  cairo_set_font_options(cr_, fontOptions);
  cairo_font_options_destroy(fontOptions);
  cairo_select_font_face(cr_, kStandInFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  constexpr double kMeasureSize = 100.0;
  {
    std::lock_guard lock(LetterMutex());
    cairo_save(cr_);
    cairo_set_font_size(cr_, kMeasureSize);
    cairo_text_extents_t extents;
    cairo_text_extents(cr_, "H", &extents);
    if (extents.y_bearing < 0.0) capHeight_ = -extents.y_bearing / kMeasureSize;
    cairo_restore(cr_);
  }
  return cairo_status(cr_) == CAIRO_STATUS_SUCCESS || Fail(cairo_status_to_string(cairo_status(cr_)));
}

bool CairoCanvas::UsePlacement(const PlacementTransform& placement) {
  cairo_matrix_t local = MatrixOf(placement);
  cairo_matrix_t combined;
  cairo_matrix_multiply(&combined, &local, &page_);
  if (!Usable(combined)) return false;
  cairo_set_matrix(cr_, &combined);
  return true;
}

bool CairoCanvas::AppendSteps(const PlacementTransform& placement, std::span<const PathStep> steps,
                              double breakMargin) {
  if (!UsePlacement(placement)) return true;
  if (Weighed() && !Charge(PathCost(placement, steps))) return false;
  PlanePoint at;
  for (const PathStep& step : steps) {
    PlaneBox box;
    PlanePoint from = at;
    at = AddStepBox(placement, from, step, box);
    if (breakMargin >= 0.0 && step.kind != PathStepKind::kMove && OffPage(box, breakMargin)) {
      cairo_move_to(cr_, step.to.x, step.to.y);
      continue;
    }
    switch (step.kind) {
      case PathStepKind::kMove:
        cairo_move_to(cr_, step.to.x, step.to.y);
        break;
      case PathStepKind::kLine:
        cairo_line_to(cr_, step.to.x, step.to.y);
        break;
      case PathStepKind::kArc:
        if (step.counterClockwise) {
          cairo_arc(cr_, step.centre.x, step.centre.y, step.radius, step.startAngle, step.endAngle);
        } else {
          cairo_arc_negative(cr_, step.centre.x, step.centre.y, step.radius, step.startAngle, step.endAngle);
        }
        break;
    }
  }
  pendingSteps_ += steps.size();
  return true;
}

void CairoCanvas::UseStrokeStyle(const StrokeStyle& style, double dashOffset) {
  cairo_set_matrix(cr_, &page_);
  SetColour(cr_, style.colour);
  cairo_set_line_width(cr_, style.width);
  bool hairline = style.width <= kHairlineWidthMm;
  cairo_set_line_cap(cr_, hairline ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr_, hairline ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
  cairo_set_dash(cr_, style.dashes.data(), static_cast<int>(style.dashCount), dashOffset);
}

void CairoCanvas::Flush() {
  if (pending_ == Pending::kNone) return;
  cairo_set_matrix(cr_, &page_);
  if (full_) {
    cairo_new_path(cr_);
  } else if (pending_ == Pending::kStroke) {
    UseStrokeStyle(pendingStyle_, 0.0);
    cairo_stroke(cr_);
  } else {
    SetColour(cr_, pendingColour_);
    cairo_fill(cr_);
  }
  Check(batchElement_, batchElements_);
  pending_ = Pending::kNone;
  pendingSteps_ = 0;
  pendingDashes_ = 0.0;
  cells_.fill(0);
  batchMembers_ = 0;
}

bool CairoCanvas::ClaimCells(const PlaneBox& box, double margin) {
  if (options_.format != PreviewFormat::kPng) return true;
  if (++batchMembers_ > kMaxBatchMembers) return false;
  const double cellWide = (shown_.right - shown_.left) / kBatchGridCells;
  const double cellHigh = (shown_.top - shown_.bottom) / kBatchGridCells;
  auto cell = [](double at, double cellSize) {
    double index = std::floor(at / cellSize);
    return static_cast<int>(std::clamp(index, 0.0, kBatchGridCells - 1.0));
  };
  // Boxes that are not finite were left out before.
  const int left = cell(box.left - margin - shown_.left, cellWide);
  const int right = cell(box.right + margin - shown_.left, cellWide);
  const int bottom = cell(box.bottom - margin - shown_.bottom, cellHigh);
  const int top = cell(box.top + margin - shown_.bottom, cellHigh);
  const uint64_t columns = (right - left == 63 ? ~uint64_t{0} : ((uint64_t{1} << (right - left + 1)) - 1)) << left;
  for (int row = bottom; row <= top; ++row) {
    if ((cells_[row] & columns) != 0) return false;
  }
  for (int row = bottom; row <= top; ++row) cells_[row] |= columns;
  return true;
}

PlaneBox CairoCanvas::BoxOf(const PlacementTransform& placement, std::span<const PathStep> steps) {
  PlaneBox box;
  PlanePoint at;
  for (const PathStep& step : steps) at = AddStepBox(placement, at, step, box);
  return box;
}

void CairoCanvas::Stroke(const PreviewPath& path, const StrokeStyle& style) {
  StrokeSteps(path.placement, path.steps, BoxOf(path.placement, path.steps), style);
}

void CairoCanvas::StrokeSteps(const PlacementTransform& placement, std::span<const PathStep> steps,
                              const PlaneBox& box, const StrokeStyle& style) {
  double margin = StrokeMargin(style);
  if (full_ || OffPage(box, margin)) return;
  double dashes = 0.0;
  if (style.dashCount != 0) {
    // Dashes beside the page would cost memory without end (a line of
    // kilometres has millions), so such a line is cut to the page.
    if (!WithinBox(box, shown_, margin)) {
      StrokeDashedPieces(placement, steps, style, margin);
      return;
    }
    double period = 0.0;
    for (std::size_t i = 0; i < style.dashCount; ++i) period += style.dashes[i];
    // The box's half perimeter bounds the length of a line, not of an arc.
    dashes = 4.0 * ((box.right - box.left) + (box.top - box.bottom)) / period;
  }
  const double widthOnly = kMiterReach * style.width;
  // On a picture a stroke of one straight segment goes to cairo on its
  // own: paths of such lines, even of a few that share no cell, came out
  // slower than the lines one by one (a million crossing lines: 4 to 6 %).
  const bool straight =
      options_.format == PreviewFormat::kPng && steps.size() == 2 && steps[1].kind == PathStepKind::kLine;
  if (pending_ != Pending::kStroke || straight || pendingStraight_ || !(style == pendingStyle_) ||
      pendingSteps_ > kMaxPendingSteps || pendingDashes_ + dashes > kMaxPendingDashes ||
      !ClaimCells(box, widthOnly)) {
    Flush();
    pendingStraight_ = straight;
    if (!Charge(costs_.command)) return;
    pending_ = Pending::kStroke;
    pendingStyle_ = style;
    ClaimCells(box, widthOnly);
    BeginBatch();
  } else {
    ++batchElements_;
  }
  pendingDashes_ += dashes;
  AppendSteps(placement, steps, style.dashCount == 0 ? margin : -1.0);
  Check(element_, 0);
}

void CairoCanvas::StrokeDashedPieces(const PlacementTransform& placement, std::span<const PathStep> steps,
                                     const StrokeStyle& style, double margin) {
  Flush();
  if (!UsePlacement(placement)) return;
  cairo_matrix_t local;
  cairo_get_matrix(cr_, &local);
  double period = 0.0;
  for (std::size_t i = 0; i < style.dashCount; ++i) period += style.dashes[i];
  const PlaneBox clip{shown_.left - margin, shown_.bottom - margin, shown_.right + margin, shown_.top + margin};
  bool open = false;        // a piece is in cairo's path
  double pieceStart = 0.0;  // where along its subpath the open piece begins
  double along = 0.0;       // how far the current subpath has come (mm on the page)
  PlanePoint at;            // the current point, on the page
  auto finish = [&] {
    if (!open) return;
    UseStrokeStyle(style, std::fmod(pieceStart, period));
    cairo_stroke(cr_);
    open = false;
  };
  auto begin = [&](PlanePoint from, double distance) {
    finish();
    cairo_set_matrix(cr_, &page_);
    cairo_move_to(cr_, from.x, from.y);
    pieceStart = distance;
    open = true;
  };
  for (const PathStep& step : steps) {
    PlanePoint to;
    transformPoint(to, step.to, placement);
    switch (step.kind) {
      case PathStepKind::kMove:
        // A new subpath begins its dashes afresh.
        finish();
        along = 0.0;
        break;
      case PathStepKind::kLine: {
        const double length = std::hypot(to.x - at.x, to.y - at.y);
        double t0 = 0.0, t1 = 0.0;
        if (ClipSegment(at, to, clip, t0, t1)) {
          auto point = [&](double t) { return PlanePoint{at.x + t * (to.x - at.x), at.y + t * (to.y - at.y)}; };
          // Each piece is a stroke of its own.
          if (!Charge((open ? 0.0 : costs_.command) + 2.0 * costs_.point)) break;
          if (!open) begin(point(t0), along + t0 * length);
          PlanePoint end = point(t1);
          cairo_set_matrix(cr_, &page_);
          cairo_line_to(cr_, end.x, end.y);
          if (t1 < 1.0) finish();
        } else {
          finish();
        }
        along += length;
        break;
      }
      case PathStepKind::kArc: {
        PageArc arc;
        transformPoint(arc.centre, step.centre, placement);
        arc.u = PlanePoint{step.radius * placement.xx, step.radius * placement.xy};
        arc.v = PlanePoint{step.radius * placement.yx, step.radius * placement.yy};
        // The sweep as cairo takes it: the end angle moved by whole turns
        // until it lies beyond the start in the arc's sense.
        double end = step.endAngle;
        if (step.counterClockwise) {
          while (end < step.startAngle) end += 2 * std::numbers::pi;
        } else {
          while (end > step.startAngle) end -= 2 * std::numbers::pi;
        }
        const double sweep = end - step.startAngle;
        const double sense = step.counterClockwise ? 1.0 : -1.0;
        std::vector<double> cuts = ArcCuts(arc, step.startAngle, sweep, clip);
        for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
          if (!(cuts[i + 1] > cuts[i])) continue;
          const double from = step.startAngle + sense * cuts[i];
          const double upTo = step.startAngle + sense * cuts[i + 1];
          PlanePoint middle = arc.At((from + upTo) / 2);
          PlaneBox mid;
          mid.Add(middle.x, middle.y);
          if (!WithinBox(mid, clip, 0.0)) {
            finish();
            continue;
          }
          if (Weighed()) {
            const double points = 1.0 + ArcPoints(std::hypot(arc.u.x, arc.u.y, std::hypot(arc.v.x, arc.v.y)) *
                                                      std::fabs(page_.xx), upTo - from);
            if (!Charge((open ? 0.0 : costs_.command) + points * costs_.point)) break;
          }
          if (!open) begin(arc.At(from), along + arc.Length(step.startAngle, from));
          cairo_set_matrix(cr_, &local);
          if (step.counterClockwise) {
            cairo_arc(cr_, step.centre.x, step.centre.y, step.radius, from, upTo);
          } else {
            cairo_arc_negative(cr_, step.centre.x, step.centre.y, step.radius, from, upTo);
          }
        }
        along += arc.Length(step.startAngle, end);
        break;
      }
    }
    if (full_) {
      cairo_new_path(cr_);
      return;
    }
    at = to;
  }
  finish();
  cairo_new_path(cr_);
  Check(element_, 0);
}

void CairoCanvas::Fill(const PreviewPath& path, uint32_t colour) {
  FillSteps(path.placement, path.steps, BoxOf(path.placement, path.steps), colour);
}

void CairoCanvas::FillSteps(const PlacementTransform& placement, std::span<const PathStep> steps,
                            const PlaneBox& box, uint32_t colour) {
  if (full_ || OffPage(box, kCullMarginMm)) return;
  // Each outline on its own: outlines of opposite turn would cancel out
  // where they overlap if they were filled as one path.
  Flush();
  if (!Charge(costs_.command) || !AppendSteps(placement, steps)) {
    cairo_new_path(cr_);
    return;
  }
  cairo_set_matrix(cr_, &page_);
  SetColour(cr_, colour);
  cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
  cairo_fill(cr_);
  pendingSteps_ = 0;
  Check(element_, 0);
}

void CairoCanvas::Dot(const PlacementTransform& placement, PlanePoint at, uint32_t colour) {
  PlanePoint onPage;
  transformPoint(onPage, at, placement);
  PlaneBox box;
  box.Add(onPage.x, onPage.y);
  if (full_ || OffPage(box, kCullMarginMm + kPointDotDiameterMm)) return;
  if (pending_ != Pending::kDots || colour != pendingColour_ || pendingSteps_ > kMaxPendingSteps ||
      !ClaimCells(box, kPointDotDiameterMm / 2)) {
    Flush();
    if (!Charge(costs_.command)) return;
    pending_ = Pending::kDots;
    pendingColour_ = colour;
    ClaimCells(box, kPointDotDiameterMm / 2);
    BeginBatch();
  } else {
    ++batchElements_;
  }
  if (Weighed() &&
      !Charge(costs_.point * ArcPoints(kPointDotDiameterMm / 2 * std::fabs(page_.xx), 2 * std::numbers::pi))) {
    return;
  }
  cairo_set_matrix(cr_, &page_);
  cairo_new_sub_path(cr_);
  cairo_arc(cr_, onPage.x, onPage.y, kPointDotDiameterMm / 2, 0.0, 2 * std::numbers::pi);
  ++pendingSteps_;
  Check(element_, 0);
}

bool CairoCanvas::TextMatrix(const PlacementTransform& placement, cairo_matrix_t& toSurface) const {
  // Glyphs are drawn with y down; the placement's glyph space has y up.
  PlacementTransform flip;
  flip.yy = -1.0;
  cairo_matrix_t local = MatrixOf(ComposeTransforms(flip, placement));
  cairo_matrix_multiply(&toSurface, &local, &page_);
  return Usable(toSurface);
}

// The font's scale is toSurface over the cap height; its Frobenius norm
// bounds its stretch in every direction.
static double FontUnits(const cairo_matrix_t& toSurface, double capHeight) {
  return std::hypot(toSurface.xx, toSurface.yx, std::hypot(toSurface.xy, toSurface.yy)) / capHeight;
}

bool CairoCanvas::TextTooLarge(std::size_t bytes, const PlacementTransform& placement, const PlaneBox& shown) const {
  const PlaneBox textBox = TextBox(bytes);
  cairo_matrix_t toSurface;
  if (OffBox(textBox.Mapped(placement), shown, kCullMarginMm) || !TextMatrix(placement, toSurface)) return false;
  return !(FontUnits(toSurface, capHeight_) <= kMaxFontUnits) && !(SurfaceReach(toSurface, textBox) <= kMaxSurfaceReach);
}

void CairoCanvas::Text(std::string_view utf8, const PlacementTransform& placement, uint32_t colour) {
  const PlaneBox textBox = TextBox(utf8.size());
  if (full_ || OffPage(textBox.Mapped(placement), kCullMarginMm)) return;
  if (TextTooLarge(utf8.size(), placement, shown_)) {
    ++textsLeftOut_;
    return;
  }
  Flush();
  cairo_matrix_t toSurface;
  if (!TextMatrix(placement, toSurface)) return;
  const bool traced = !(FontUnits(toSurface, capHeight_) <= kMaxFontUnits);
  if (Weighed() &&
      !Charge(traced ? costs_.command + costs_.point * kTracedPointsPerByte * static_cast<double>(utf8.size())
                     : TextCost(utf8, toSurface))) {
    return;
  }
  std::lock_guard lock(LetterMutex());
  cairo_save(cr_);
  cairo_set_matrix(cr_, &toSurface);
  SetColour(cr_, colour);
  cairo_set_font_size(cr_, 1.0 / capHeight_);
  std::string text(utf8);
  if (traced) {
    FillTracedText(text, toSurface, textBox);
    Check(element_, 0);
  } else {
    ShowText(text, toSurface);
  }
  // The font goes with the state saved for the text, here, under the lock.
  cairo_restore(cr_);
}

void CairoCanvas::ShowText(const std::string& text, const cairo_matrix_t& toSurface) {
  cairo_move_to(cr_, 0.0, 0.0);
  // On a picture, large glyphs are filled as outlines: cairo would render
  // each into a bitmap of its size first.
  double glyphPixels = std::sqrt(std::fabs(toSurface.xx * toSurface.yy - toSurface.xy * toSurface.yx)) / capHeight_;
  if (options_.format == PreviewFormat::kPng && !(glyphPixels <= kMaxGlyphBitmapPixels)) {
    cairo_text_path(cr_, text.c_str());
    cairo_fill(cr_);
  } else {
    cairo_show_text(cr_, text.c_str());
  }
  cairo_new_path(cr_);
  Check(element_, 0);
}

double CairoCanvas::SurfaceReach(const cairo_matrix_t& toSurface, const PlaneBox& textBox) const {
  double reach = 0.0;
  // The box is in the placement's glyph space (y up); cairo's user space
  // has y down.
  for (double x : {textBox.left, textBox.right}) {
    for (double y : {-textBox.bottom, -textBox.top}) {
      double sx = x, sy = y;
      cairo_matrix_transform_point(&toSurface, &sx, &sy);
      reach = std::max({reach, std::fabs(sx), std::fabs(sy + band_.top)});
    }
  }
  return reach;
}

void CairoCanvas::FillTracedText(const std::string& text, const cairo_matrix_t& toSurface, const PlaneBox& textBox) {
  // The outlines are traced in user space scaled evenly, at kOutlineEmUnits
  // to the em or smaller for a long text, so that they stay well inside
  // cairo's coordinates; they are kept in user space, where they are the
  // same at any scale (hinting is off), and filled through toSurface.
  const double extent = std::max({std::fabs(textBox.left), std::fabs(textBox.right), std::fabs(textBox.bottom),
                                  std::fabs(textBox.top), 1.0});
  const double traceScale = std::min(kOutlineEmUnits * capHeight_, kMaxSurfaceReach / extent);
  cairo_matrix_t trace;
  cairo_matrix_init_scale(&trace, traceScale, traceScale);
  cairo_set_matrix(cr_, &trace);
  cairo_move_to(cr_, 0.0, 0.0);
  cairo_text_path(cr_, text.c_str());
  cairo_path_t* outlines = cairo_copy_path(cr_);
  cairo_new_path(cr_);
  if (outlines->status == CAIRO_STATUS_SUCCESS) {
    cairo_set_matrix(cr_, &toSurface);
    cairo_append_path(cr_, outlines);
    cairo_fill(cr_);
  }
  cairo_path_destroy(outlines);
  cairo_new_path(cr_);
}

bool CairoCanvas::EndPage() {
  if (full_) {
    // cairo drops what it kept of the page when the whole page is cleared,
    // so finishing it costs nothing; Write drops the bytes.
    cairo_new_path(cr_);
    cairo_reset_clip(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr_);
    cairo_destroy(cr_);
    cr_ = nullptr;
    cairo_surface_finish(surface_);
    return true;
  }
  Flush();
  if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) {
    return Fail(std::string("cannot draw the picture: ") + cairo_status_to_string(cairo_status(cr_)));
  }
  cairo_destroy(cr_);
  cr_ = nullptr;
  if (band_.data != nullptr) {
    cairo_surface_flush(surface_);
    return true;
  }
  cairo_surface_finish(surface_);
  cairo_status_t status = cairo_surface_status(surface_);
  if (status != CAIRO_STATUS_SUCCESS) return Fail(std::string("cannot write the picture: ") + cairo_status_to_string(status));
  return true;
}

// The resolution (pixels per inch) of the picture of a PDF or SVG page of
// widthMm x heightMm: kMaxPagePictureDpi, or less so that it has at most
// `pixels` pixels and kMaxPngSide a side; whole dots per inch down to one.
double PagePictureDpi(double widthMm, double heightMm, double pixels) {
  const double widthInches = widthMm / kMmPerInch, heightInches = heightMm / kMmPerInch;
  double dpi = std::min({kMaxPagePictureDpi, std::sqrt(pixels / (widthInches * heightInches)),
                         kMaxPngSide / std::max(widthInches, heightInches)});
  return dpi >= 1.0 ? std::floor(dpi) : dpi;
}

// Draws a PNG picture on several threads: the primitives the drawing hands
// over are kept in chunks, and each band thread draws every chunk onto its
// own CairoCanvas, which shows one band of rows of the one picture. The
// bands share the picture's pixels but no row, and each leaves out what lies
// beside its band. Chunks are freed once every band has drawn them.
// Given the options of a PDF or SVG page, the canvas draws the picture of
// the page at PagePictureDpi and places it on a page of that format.
class BandedPngCanvas : public PreviewCanvas {
 public:
  BandedPngCanvas(const PreviewFileOptions& options, std::FILE* out)
      : options_(options), pageFormat_(options.format), out_(out) {
    options_.format = PreviewFormat::kPng;
  }
  ~BandedPngCanvas() override {
    StopBands(true);
    if (picture_ != nullptr) cairo_surface_destroy(picture_);
  }
  // The picture's resolution when it is placed on a PDF or SVG page, and
  // how many strokes, fills, dots and texts it shows.
  double PictureDpi() const { return options_.dpi; }
  uint64_t ElementsOnPage() const { return elementsOnPage_; }

  bool BeginPage(double widthMm, double heightMm, uint32_t background, std::string_view title) override;
  void Stroke(const PreviewPath& path, const StrokeStyle& style) override;
  void Fill(const PreviewPath& path, uint32_t colour) override;
  void Dot(const PlacementTransform& placement, PlanePoint at, uint32_t colour) override;
  void Text(std::string_view utf8, const PlacementTransform& placement, uint32_t colour) override;
  bool MayShow(const PlaneBox& box) const override { return !OffBox(box, page_, kCullMarginMm); }
  bool EndPage() override;
  const std::string& error() const override { return error_; }
  uint64_t TextsLeftOut() const override { return textsLeftOut_; }
  void BeginElement(ElementTag element) override { element_ = element; }
  CanvasFault FailedAt() const override { return fault_; }

 private:
  enum class Kind : uint8_t { kStroke, kFill, kDot, kText };
  // One primitive; its steps or text bytes lie in the chunk's arrays.
  struct Command {
    Kind kind = Kind::kStroke;
    PlacementTransform placement;
    PlanePoint at;  // a dot's centre
    PlaneBox box;   // a path's box on the page
    ElementTag element = kNoElement;  // the element it comes from
    std::size_t begin = 0, size = 0;
    std::size_t style = 0;  // kStroke: index into Chunk::styles; else the colour
  };
  struct Chunk {
    std::vector<Command> commands;
    std::vector<PathStep> steps;
    std::vector<StrokeStyle> styles;
    std::string texts;
  };
  struct Band {
    std::unique_ptr<CairoCanvas> canvas;
    int top = 0, rows = 0;  // the band's rows of the picture
    bool last = false;      // the band at the bottom
    std::thread thread;
    std::size_t next = 0;  // index of the next chunk the band draws
    bool ok = true;
    std::string error;  // when not ok
    PngPiece piece;  // the band's rows, compressed once drawn
  };

  // Cuts the picture into count bands of rows, each with its canvas begun;
  // false (with the error) when a canvas cannot begin.
  bool MakeBands(int count, double widthMm, double heightMm, uint32_t background, std::string_view title);
  // Starts each band's thread; false when the system refuses one, with how
  // many did start and the system's reason.
  bool StartBands(int& started, std::string& refusal);
  void Record(Kind kind, const PlacementTransform& placement, std::span<const PathStep> steps, const PlaneBox& box,
              std::size_t style);
  // Hands the current chunk to the bands, waiting while they lag too far behind.
  void Publish();
  // Places the drawn picture on a PDF or SVG page; false when it cannot be written.
  bool WritePagePicture();
  static cairo_status_t Write(void* closure, const unsigned char* data, unsigned int length) {
    auto* canvas = static_cast<BandedPngCanvas*>(closure);
    if (std::fwrite(data, 1, length, canvas->out_) != length) return CAIRO_STATUS_WRITE_ERROR;
    return CAIRO_STATUS_SUCCESS;
  }
  void DrawBand(Band& band);
  static void Replay(const Chunk& chunk, CairoCanvas& canvas);
  // Tells the bands that no more chunks come and waits for them; with
  // abandon they stop at once, leaving the picture unfinished.
  void StopBands(bool abandon);
  bool Fail(const std::string& what) {
    error_ = what;
    return false;
  }

  PreviewFileOptions options_;  // those of a PNG picture
  PreviewFormat pageFormat_;    // the format written
  std::FILE* out_;
  std::string error_;
  cairo_surface_t* picture_ = nullptr;
  PlaneBox page_;
  std::string title_;
  uint64_t elementsOnPage_ = 0;
  std::unique_ptr<Chunk> chunk_ = std::make_unique<Chunk>();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::shared_ptr<const Chunk>> queue_;  // chunks first_ onwards
  std::size_t first_ = 0;
  bool finished_ = false;   // no more chunks come
  bool abandoned_ = false;  // the picture is not wanted
  std::vector<Band> bands_;
  uint64_t textsLeftOut_ = 0;
  ElementTag element_ = kNoElement;  // the element being drawn
  CanvasFault fault_;                // of the first band that failed
};

bool BandedPngCanvas::BeginPage(double widthMm, double heightMm, uint32_t background, std::string_view title) {
  double scale = 0.0;
  int width = 0, height = 0;
  std::string tooLarge;
  if (pageFormat_ != PreviewFormat::kPng) {
    options_.widthPixels = 0;
    options_.dpi = PagePictureDpi(widthMm, heightMm, options_.pagePicturePixels);
    title_ = title;
  }
  if (!PngSize(options_, widthMm, heightMm, scale, width, height, tooLarge)) return Fail(tooLarge);
  picture_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  if (cairo_surface_status(picture_) != CAIRO_STATUS_SUCCESS) {
    return Fail(std::string("cannot make the picture: ") + cairo_status_to_string(cairo_surface_status(picture_)));
  }
  page_ = PlaneBox{-widthMm / 2, -heightMm / 2, widthMm / 2, heightMm / 2};
  int threads = options_.pngThreads;
  if (threads <= 0) threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 1u * kMaxPngThreads));
  int count = std::clamp(height / kMinBandRows, 1, std::min(threads, kMaxPngThreads));
  // When the system refuses a thread (too many are running), the picture
  // is cut into as many bands as threads did start, down to one.
  bool fewer = false;  // the bands are fewer than planned, their first threads just joined
  int waits = 0;
  for (;;) {
    if (!MakeBands(count, widthMm, heightMm, background, title)) return false;
    int started = 0;
    std::string refusal;
    if (StartBands(started, refusal)) return true;
    StopBands(true);
    bands_.clear();
    finished_ = false;
    abandoned_ = false;
    // A thread just joined still counts against the system's limit until
    // it has quite gone, a moment after the join: the fewer bands wait for
    // their predecessors before they give up.
    if (fewer && waits < kMaxRefusedStartWaits) {
      ++waits;
      std::this_thread::sleep_for(kRefusedStartWait);
      continue;
    }
    if (started == 0) return Fail("cannot draw the picture: cannot start a thread to draw it: " + refusal);
    count = started;
    fewer = true;
    waits = 0;
  }
}

bool BandedPngCanvas::MakeBands(int count, double widthMm, double heightMm, uint32_t background,
                                std::string_view title) {
  const int width = cairo_image_surface_get_width(picture_);
  const int height = cairo_image_surface_get_height(picture_);
  unsigned char* data = cairo_image_surface_get_data(picture_);
  const int stride = cairo_image_surface_get_stride(picture_);
  bands_ = std::vector<Band>(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    PngBand area;
    area.top = height * i / count;
    area.rows = height * (i + 1) / count - area.top;
    area.width = width;
    area.stride = stride;
    area.data = data + static_cast<std::ptrdiff_t>(area.top) * stride;
    bands_[i].canvas = std::make_unique<CairoCanvas>(options_, area);
    bands_[i].top = area.top;
    bands_[i].rows = area.rows;
    bands_[i].last = i + 1 == count;
    if (!bands_[i].canvas->BeginPage(widthMm, heightMm, background, title)) {
      error_ = bands_[i].canvas->error();
      bands_.clear();
      return false;
    }
  }
  return true;
}

bool BandedPngCanvas::StartBands(int& started, std::string& refusal) {
  for (Band& band : bands_) {
    // std::thread reports a refused thread only by throwing.
    try {
      band.thread = std::thread([this, &band] { DrawBand(band); });
    } catch (const std::system_error& error) {
      refusal = error.code().message();
      return false;
    }
    ++started;
  }
  return true;
}

void BandedPngCanvas::Record(Kind kind, const PlacementTransform& placement, std::span<const PathStep> steps,
                             const PlaneBox& box, std::size_t style) {
  Command command;
  command.kind = kind;
  command.placement = placement;
  command.box = box;
  command.element = element_;
  command.begin = chunk_->steps.size();
  command.size = steps.size();
  command.style = style;
  chunk_->steps.insert(chunk_->steps.end(), steps.begin(), steps.end());
  chunk_->commands.push_back(command);
  if (chunk_->steps.size() >= kChunkSteps || chunk_->commands.size() >= kChunkCommands) Publish();
}

void BandedPngCanvas::Stroke(const PreviewPath& path, const StrokeStyle& style) {
  PlaneBox box = CairoCanvas::BoxOf(path.placement, path.steps);
  if (OffBox(box, page_, CairoCanvas::StrokeMargin(style))) return;
  ++elementsOnPage_;
  std::vector<StrokeStyle>& styles = chunk_->styles;
  if (styles.empty() || !(styles.back() == style)) styles.push_back(style);
  Record(Kind::kStroke, path.placement, path.steps, box, styles.size() - 1);
}

void BandedPngCanvas::Fill(const PreviewPath& path, uint32_t colour) {
  PlaneBox box = CairoCanvas::BoxOf(path.placement, path.steps);
  if (OffBox(box, page_, kCullMarginMm)) return;
  ++elementsOnPage_;
  Record(Kind::kFill, path.placement, path.steps, box, colour);
}

void BandedPngCanvas::Dot(const PlacementTransform& placement, PlanePoint at, uint32_t colour) {
  PlaneBox box;
  box.Add(placement, at);
  if (!OffBox(box, page_, kCullMarginMm + kPointDotDiameterMm)) ++elementsOnPage_;
  Command command;
  command.kind = Kind::kDot;
  command.placement = placement;
  command.element = element_;
  command.at = at;
  command.style = colour;
  chunk_->commands.push_back(command);
  if (chunk_->commands.size() >= kChunkCommands) Publish();
}

void BandedPngCanvas::Text(std::string_view utf8, const PlacementTransform& placement, uint32_t colour) {
  // Every band measures a text against the whole picture alike; it is
  // counted here, once.
  if (!bands_.empty() && bands_.front().canvas->TextTooLarge(utf8.size(), placement, page_)) {
    ++textsLeftOut_;
    return;
  }
  if (!OffBox(TextBox(utf8.size()).Mapped(placement), page_, kCullMarginMm)) ++elementsOnPage_;
  Command command;
  command.kind = Kind::kText;
  command.placement = placement;
  command.element = element_;
  command.begin = chunk_->texts.size();
  command.size = utf8.size();
  command.style = colour;
  chunk_->texts.append(utf8);
  chunk_->commands.push_back(command);
  if (chunk_->commands.size() >= kChunkCommands) Publish();
}

void BandedPngCanvas::Publish() {
  if (chunk_->commands.empty()) return;
  std::shared_ptr<const Chunk> ready(std::move(chunk_));
  chunk_ = std::make_unique<Chunk>();
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return queue_.size() < kMaxChunksAhead; });
  queue_.push_back(std::move(ready));
  changed_.notify_all();
}

void BandedPngCanvas::DrawBand(Band& band) {
  for (;;) {
    std::shared_ptr<const Chunk> chunk;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return band.next < first_ + queue_.size() || finished_ || abandoned_; });
      if (abandoned_) return;
      if (band.next >= first_ + queue_.size()) break;
      chunk = queue_[band.next - first_];
    }
    Replay(*chunk, *band.canvas);
    std::lock_guard lock(mutex_);
    ++band.next;
    std::size_t drawnByAll = band.next;
    for (const Band& other : bands_) drawnByAll = std::min(drawnByAll, other.next);
    while (first_ < drawnByAll) {
      queue_.pop_front();
      ++first_;
    }
    changed_.notify_all();
  }
  band.ok = band.canvas->EndPage();
  if (!band.ok) band.error = band.canvas->error();
  // A PDF page takes the picture's pixels as they are.
  if (pageFormat_ == PreviewFormat::kPdf) return;
  if (band.ok && !CompressRows(picture_, band.top, band.rows, band.last, band.piece)) {
    band.ok = false;
    band.error = "cannot compress the picture";
  }
}

void BandedPngCanvas::Replay(const Chunk& chunk, CairoCanvas& canvas) {
  std::span<const PathStep> steps(chunk.steps);
  for (const Command& command : chunk.commands) {
    canvas.BeginElement(command.element);
    switch (command.kind) {
      case Kind::kStroke:
        canvas.StrokeSteps(command.placement, steps.subspan(command.begin, command.size), command.box,
                           chunk.styles[command.style]);
        break;
      case Kind::kFill:
        canvas.FillSteps(command.placement, steps.subspan(command.begin, command.size), command.box,
                         static_cast<uint32_t>(command.style));
        break;
      case Kind::kDot:
        canvas.Dot(command.placement, command.at, static_cast<uint32_t>(command.style));
        break;
      case Kind::kText:
        canvas.Text(std::string_view(chunk.texts).substr(command.begin, command.size), command.placement,
                    static_cast<uint32_t>(command.style));
        break;
    }
  }
}

void BandedPngCanvas::StopBands(bool abandon) {
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
    abandoned_ = abandon;
    changed_.notify_all();
  }
  for (Band& band : bands_) {
    if (band.thread.joinable()) band.thread.join();
  }
}

bool BandedPngCanvas::EndPage() {
  Publish();
  StopBands(false);
  std::vector<const PngPiece*> pieces;
  for (const Band& band : bands_) {
    if (!band.ok) {
      fault_ = band.canvas->FailedAt();
      return Fail(band.error);
    }
    pieces.push_back(&band.piece);
  }
  if (pageFormat_ != PreviewFormat::kPng) return WritePagePicture();
  if (!WritePng(out_, cairo_image_surface_get_width(picture_), cairo_image_surface_get_height(picture_), pieces)) {
    return Fail(std::string("cannot write the picture: ") + std::strerror(errno));
  }
  return true;
}

bool BandedPngCanvas::WritePagePicture() {
  const int width = cairo_image_surface_get_width(picture_), height = cairo_image_surface_get_height(picture_);
  cairo_surface_mark_dirty(picture_);  // the bands drew into its pixels
  if (pageFormat_ == PreviewFormat::kSvg) {
    // The SVG takes the picture as the PNG file the bands compressed.
    char* png = nullptr;
    std::size_t size = 0;
    std::FILE* memory = open_memstream(&png, &size);
    if (memory == nullptr) return Fail(std::string("cannot make the picture: ") + std::strerror(errno));
    std::vector<const PngPiece*> pieces;
    for (Band& band : bands_) pieces.push_back(&band.piece);
    const bool made = WritePng(memory, width, height, pieces);
    if (std::fclose(memory) != 0 || !made) {
      std::free(png);
      return Fail("cannot make the picture: out of memory");
    }
    for (Band& band : bands_) band.piece = PngPiece();
    if (cairo_surface_set_mime_data(picture_, CAIRO_MIME_TYPE_PNG, reinterpret_cast<unsigned char*>(png), size,
                                    std::free, png) != CAIRO_STATUS_SUCCESS) {
      std::free(png);
      return Fail("cannot make the picture: out of memory");
    }
  }
  const double widthMm = page_.right - page_.left, heightMm = page_.top - page_.bottom;
  double scale = 0.0;
  cairo_surface_t* surface = MakePageSurface(pageFormat_, Write, this, widthMm, heightMm, title_, scale);
  cairo_t* cr = cairo_create(surface);
  // The picture covers the page exactly, whatever its rounding to pixels.
  cairo_scale(cr, widthMm * scale / width, heightMm * scale / height);
  cairo_set_source_surface(cr, picture_, 0.0, 0.0);
  cairo_paint(cr);
  cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) return Fail(std::string("cannot write the picture: ") + cairo_status_to_string(status));
  return true;
}

bool EndsWithIgnoringCase(const std::string& text, const char* ending) {
  std::size_t n = std::strlen(ending);
  return text.size() > n && strcasecmp(text.c_str() + text.size() - n, ending) == 0;
}

}  // namespace

bool PreviewFormatOf(const std::string& path, PreviewFormat& format) {
  if (EndsWithIgnoringCase(path, ".pdf")) {
    format = PreviewFormat::kPdf;
  } else if (EndsWithIgnoringCase(path, ".svg")) {
    format = PreviewFormat::kSvg;
  } else if (EndsWithIgnoringCase(path, ".png")) {
    format = PreviewFormat::kPng;
  } else {
    return false;
  }
  return true;
}

PreviewReport WritePreviewFile(const std::string& krdPath, const std::string& outputPath,
                               const PreviewFileOptions& options) {
  PreviewReport report;
  // A picture named by a symbolic link is written through it: the file the
  // link leads to is replaced in its own directory, and the link stays.
  FileLayer& files = SystemFiles();
  const std::string finalPath = files.FinalPathOf(outputPath);
  // Only a regular file is replaced: a FIFO, a device or a directory (also
  // at the end of a link) is refused as a conversion's target is.
  errno = 0;
  if (!files.CanReplace(finalPath)) {
    report.error = "cannot write " + outputPath + ": " + FileProblemText(finalPath, errno == 0 ? EACCES : errno);
    return report;
  }
  std::string directory;
  std::string name;
  SplitParentDirectory(finalPath, directory, name);
  std::string partPath;
  FileHandle fd = files.CreateUnique(directory, name, finalPath, partPath);
  if (fd == kNoFile) {
    report.error = "cannot create " + outputPath + ": " + std::strerror(errno);
    return report;
  }
  std::FILE* out = ::fdopen(fd, "wb");
  if (out == nullptr) {
    report.error = "cannot create " + outputPath + ": " + std::strerror(errno);
    files.Close(fd);
    files.Remove(partPath);
    return report;
  }
  if (options.format == PreviewFormat::kPng) {
    BandedPngCanvas canvas(options, out);
    report = DrawKrdPreview(krdPath, canvas, options.draw);
  } else {
    bool full = false;
    {
      CairoCanvas canvas(options, out);
      report = DrawKrdPreview(krdPath, canvas, options.draw);
      full = report.ok && canvas.Full();
    }
    if (full) {
      // The page is drawn again as a picture, with what cairo kept of the
      // first one given back to the system, over the bytes written of it.
      malloc_trim(0);
      if (std::fflush(out) != 0 || ::ftruncate(::fileno(out), 0) != 0 || std::fseek(out, 0, SEEK_SET) != 0) {
        report.ok = false;
        report.error = "cannot write " + outputPath + ": " + std::strerror(errno);
      } else {
        BandedPngCanvas canvas(options, out);
        report = DrawKrdPreview(krdPath, canvas, options.draw);
        report.pagePictureDpi = canvas.PictureDpi();
        report.pagePictureElements = canvas.ElementsOnPage();
      }
    }
  }
  bool written = std::fclose(out) == 0;
  if (report.ok && !written) {
    report.ok = false;
    report.error = "cannot write " + outputPath + ": " + std::strerror(errno);
  }
  if (report.ok && options.draw.stop != nullptr && options.draw.stop->load()) {
    report.ok = false;  // a stop asked while the picture was written out
    report.error = kPreviewStopped;
  }
  if (!report.ok) {
    files.Remove(partPath);
    return report;
  }
  if (!files.Rename(partPath, finalPath)) {
    int error = errno;
    files.Remove(partPath);
    report.ok = false;
    report.error = "cannot write " + outputPath + ": " + std::strerror(error);
  }
  return report;
}

}  // namespace dxfkrd
